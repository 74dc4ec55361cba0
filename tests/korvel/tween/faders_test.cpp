// Faders: UIFader proportional times and replaced fades, AudioFader and MovieFader levels with a
// test player, the FadeIn component, and CameraFlash not doubling.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/type_builder.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/ui/graphic.h"
#include "korvel/tween/animo.h"
#include "korvel/tween/audio_fader.h"
#include "korvel/tween/camera_flash.h"
#include "korvel/tween/fade_in.h"
#include "korvel/tween/movie_fader.h"
#include "korvel/tween/ui_fader.h"
#include "tests/korvel/app/korvel_fixture.h"

namespace korvel::test {

// A player that records what the fader asks of it.
class TestPlayer : public IPlayer {
    KORVEL_TYPE(TestPlayer, IPlayer);

    TestPlayer() = default;
    float Volume() const override { return volume; }
    void SetVolume(float v) override { volume = v; }
    // Nothing is played or waited for here: the list keeps the requested delays, so a test can
    // check both how often playback was asked for and with what delay.
    bool Play(float delay) override {
        plays.push_back(delay);
        return true;
    }
    void Pause() override { ++pauses; }
    void Stop() override { ++stops; }

    // Starts at neither 0 nor 1, so a fader that writes the volume too early is noticed.
    float volume = 0.5f;
    std::vector<float> plays;
    // A count, not a flag, so that a pause repeated in later frames shows up.
    int pauses = 0;
    int stops = 0;
};

KORVEL_REGISTER(TestPlayer) {}

namespace {

using FaderTest = KorvelTest;

// ---- UIFader ---------------------------------------------------------------------------------

struct UIFaderSetup {
    // Both pointers belong to the scene object's components and must not be used once that object
    // is destroyed.
    engine::GroupOpacity* group;
    UIFader* fader;
};

UIFaderSetup MakeUIFader(KorvelTest& t, engine::SceneObject* o) {
    // The group goes on first, so it is already there when the fader is added.
    auto* group = o->AddComponent<engine::GroupOpacity>();
    auto* fader = o->AddComponent<UIFader>();
    (void)t;
    return {group, fader};
}

TEST_F(FaderTest, UIFaderTimeIsScaledByTheAlphaStillToGo) {
    auto [group, fader] = MakeUIFader(*this, Make("Panel"));
    group->SetAlpha(0.4f);
    fader->FadeOut(0.5f);  // 0.5 s x 0.4 = 0.2 s = 12 frames
    Frames(11);
    EXPECT_GT(group->alpha(), 0.0f);
    EXPECT_TRUE(fader->fading());
    Frames(1);
    EXPECT_EQ(group->alpha(), 0.0f);
    // The alpha reaches 0 in the twelfth frame, but the fading state is only required to be
    // cleared one frame later.
    Frames(1);
    EXPECT_FALSE(fader->fading());

    group->SetAlpha(1);
    fader->FadeIn(0.5f);  // nothing to go: a zero-length tween, one frame
    EXPECT_TRUE(fader->fading());
    Frames(1);
    EXPECT_FALSE(fader->fading());
    EXPECT_EQ(group->alpha(), 1.0f);
    // A finished fade in leaves the object switched on.
    EXPECT_TRUE(fader->sceneObject().activeSelf());
}

TEST_F(FaderTest, UIFaderANewFadeStopsTheOneInProgress) {
    auto [group, fader] = MakeUIFader(*this, Make("Panel"));
    group->SetAlpha(0);
    fader->FadeIn(0.5f);
    Frames(6);  // 0.1 s
    const float reached = group->alpha();
    EXPECT_GT(reached, 0.0f);
    // The first fade still has 24 of its 30 frames to go, while the new one starts from a low
    // alpha and is over sooner. If both ran, the fade in would write last and leave the alpha at
    // 1.
    fader->FadeOut(0.5f);
    Frames(60);
    EXPECT_EQ(group->alpha(), 0.0f);
}

TEST_F(FaderTest, UIFaderOnAnInactiveObjectSetsTheAlphaAtOnceAndLeavesItInactive) {
    // The last argument creates the object switched off.
    engine::SceneObject* o = Make("Panel", nullptr, false);
    auto [group, fader] = MakeUIFader(*this, o);
    group->SetAlpha(0.2f);
    fader->FadeIn(0.5f);
    // No frame has passed: an inactive object gets the final alpha inside the call, in both
    // directions, and no fade is left running.
    EXPECT_EQ(group->alpha(), 1.0f);
    fader->FadeOut(0.5f);
    EXPECT_EQ(group->alpha(), 0.0f);
    EXPECT_FALSE(o->activeSelf());
    EXPECT_FALSE(fader->fading());
}

TEST_F(FaderTest, UIFaderTweenOutlivingItsFaderRunsOutHarmlessly) {
    engine::SceneObject* o = Make("Panel");
    auto [group, fader] = MakeUIFader(*this, o);
    group->SetAlpha(0);
    fader->FadeIn(1.0f);
    Frames(2);
    o->Destroy();
    Frames(5);  // the tween lives on the runner and must not touch the destroyed group
    // Destroying the object does not end the routine, so exactly this one is still counted.
    EXPECT_EQ(world->routines().runningCount(), 1u);
    // Together with the 7 frames before, this goes past the 60 frames of the one-second tween.
    Frames(60);
    EXPECT_EQ(world->routines().runningCount(), 0u);
}

// ---- AudioFader ------------------------------------------------------------------------------

class AudioFaderTest : public KorvelTest {
  protected:
    void SetUp() override {
        // The base set-up comes first because Make needs the world to exist.
        KorvelTest::SetUp();
        object = Make("Ambience", nullptr, false);
        source = object->AddComponent<engine::AudioSource>();
        // Set while the object is still inactive, so that activation does not start the source.
        source->playOnAwake = false;
        fader = object->AddComponent<AudioFader>();
        object->SetActive(true);
    }
    engine::SceneObject* object = nullptr;
    engine::AudioSource* source = nullptr;
    AudioFader* fader = nullptr;
};

TEST_F(AudioFaderTest, FadeTimeIsProportionalToTheDistanceStillToGo) {
    fader->FadeIn(true);
    EXPECT_EQ(fader->fadeLevel(), 1.0f);
    EXPECT_EQ(source->volume(), 1.0f);

    fader->FadeOut(false);
    // The bounds below are wide on purpose: they require a fade clearly under way, not a
    // particular curve.
    Frames(30);  // half-way down
    const float level = fader->fadeLevel();
    EXPECT_GT(level, 0.25f);
    EXPECT_LT(level, 0.75f);
    // Reversing at `level` takes (1 - level) s; then down from 1 takes the full second.
    engine::RoutineHandle up = fader->FadeIn(false);
    // For example, a level of 0.5 gives 30 frames: still running after 29 and finished by 31. The
    // spare frame on each side absorbs the rounding.
    const int upFrames = static_cast<int>(std::lround((1 - level) * 60));
    Frames(upFrames - 1);
    EXPECT_TRUE(up.running());
    Frames(2);
    EXPECT_FALSE(up.running());
    EXPECT_EQ(fader->fadeLevel(), 1.0f);
    EXPECT_EQ(source->volume(), 1.0f);
}

TEST_F(AudioFaderTest, FadeOutAtLevelZeroStillMakesTheTwoSetterCalls) {
    EXPECT_EQ(fader->fadeLevel(), 0.0f);

    // Writing to the source directly bypasses the fader, whose own level stays at 0 while the
    // volume is 0.7.
    source->SetVolume(0.7f);  // something the zero-length fade must overwrite
    engine::RoutineHandle h = fader->FadeOut(false);
    EXPECT_EQ(source->volume(), 0.0f);  // first setter call, at once
    // Even with no distance to cover, the fade remains a routine for one frame, in which the
    // second setter call comes.
    EXPECT_TRUE(h.running());
    Frames(1);
    EXPECT_FALSE(h.running());
}

TEST_F(AudioFaderTest, ImmediateSetDoesNotStopARunningFade) {
    fader->FadeIn(false);
    Frames(10);
    // The immediate call writes level 0 but leaves the routine alone, so the next frames of the
    // fade in overwrite it and end at 1.
    fader->FadeOut(true);
    EXPECT_EQ(fader->fadeLevel(), 0.0f);
    Frames(60);
    EXPECT_EQ(fader->fadeLevel(), 1.0f);
    EXPECT_EQ(source->volume(), 1.0f);
}

TEST_F(FaderTest, AudioFaderWithoutASourceKeepsItsLevelAndWarnsOnce) {
    // Capturing starts before the component exists, so a warning given while it is added is
    // counted too.
    engine::ScopedLogCapture log;
    auto* fader = Make("Silent")->AddComponent<AudioFader>();
    fader->FadeIn(true);
    fader->FadeOut(false);
    // 70 frames are about 1.17 s, longer than the full one-second fade from level 1.
    Frames(70);
    EXPECT_EQ(fader->fadeLevel(), 0.0f);
    EXPECT_FALSE(fader->IsPlaying());
    // Both fades and their many setter calls together may give this warning only once.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "has no audio source"), 1u);
}

// ---- MovieFader ------------------------------------------------------------------------------

class MovieFaderTest : public KorvelTest {
  protected:
    void SetUp() override {
        KorvelTest::SetUp();
        engine::SceneObject* playerObject = Make("Player");
        player = playerObject->AddComponent<TestPlayer>();
        surface = Make("Surface", nullptr, false);
        renderer = surface->AddComponent<engine::MeshRenderer>();
        fader = surface->AddComponent<MovieFader>();
        // Assigned before the surface is activated, so the fader already has its player when it
        // wakes and paints its first colour.
        fader->movieHelper = player;
        surface->SetActive(true);
    }
    engine::Color Colour() { return renderer->material()->color(); }

    TestPlayer* player = nullptr;
    engine::SceneObject* surface = nullptr;
    engine::MeshRenderer* renderer = nullptr;
    MovieFader* fader = nullptr;
};

TEST_F(MovieFaderTest, SetUpPaintsTheOutColourWithoutTouchingTheVolume) {
    EXPECT_EQ(Colour(), (engine::Color{0, 0, 0, 1}));
    EXPECT_EQ(player->volume, 0.5f);
    EXPECT_TRUE(fader->faded());
}

TEST_F(MovieFaderTest, FadeInWithPlaybackStartsThePlayerAfterHalfTheFade) {
    // This grey differs from the black painted at set-up; half-way through, the red must lie
    // between this 0.2 and the final 1.
    renderer->material()->SetColor({0.2f, 0.2f, 0.2f, 1});
    engine::RoutineHandle h = fader->FadeIn(false, true);
    // Play is called at once with a delay of half the one-second fade, so the waiting is left to
    // the player.
    ASSERT_EQ(player->plays, std::vector<float>{0.5f});
    EXPECT_EQ(player->volume, 0.0f);
    Frames(30);
    EXPECT_GT(player->volume, 0.2f);
    EXPECT_LT(player->volume, 0.8f);
    const engine::Color mid = Colour();
    EXPECT_GT(mid.r, 0.2f);
    EXPECT_LT(mid.r, 1.0f);
    Frames(30);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(player->volume, 1.0f);
    EXPECT_EQ(Colour(), (engine::Color{1, 1, 1, 1}));
    // The end of the fade must not ask for playback a second time.
    EXPECT_EQ(player->plays.size(), 1u);
    EXPECT_FALSE(fader->faded());
}

TEST_F(MovieFaderTest, FadeOutWithPlaybackCutsThePictureAndPausesOnceAtZero) {
    fader->FadeIn(true, false);
    ASSERT_EQ(player->plays, std::vector<float>{0.0f});  // immediate always plays
    // Picture and sound part here: the colour drops to black inside the call, while the volume
    // falls over the next second.
    fader->FadeOut(false, true);
    EXPECT_EQ(Colour(), (engine::Color{0, 0, 0, 1}));
    Frames(30);
    EXPECT_GT(player->volume, 0.0f);
    EXPECT_EQ(player->pauses, 0);
    // This makes 61 frames, one more than the fade needs, so the pause at volume 0 has surely been
    // requested.
    Frames(31);
    EXPECT_EQ(player->volume, 0.0f);
    EXPECT_EQ(player->pauses, 1);
    // The volume stays at 0 from now on, and staying there must not trigger further pauses.
    Frames(10);
    EXPECT_EQ(player->pauses, 1);
}

TEST_F(MovieFaderTest, ImmediateFadeOutDoesNotPauseAndRefreshReappliesTheLevel) {
    fader->FadeIn(true, true);
    // Playback is requested here, but an immediate fade out still sends no pause; that belongs to
    // the gradual one.
    fader->FadeOut(true, true);
    EXPECT_EQ(player->volume, 0.0f);
    EXPECT_EQ(player->pauses, 0);
    EXPECT_EQ(Colour(), (engine::Color{0, 0, 0, 1}));
    fader->FadeIn(true, false);
    // Changes the material without the fader knowing. Refresh must then paint white again from the
    // level of 1 it has kept.
    renderer->material()->SetColor({0.3f, 0.3f, 0.3f, 1});
    fader->Refresh();
    EXPECT_EQ(Colour(), (engine::Color{1, 1, 1, 1}));
}

TEST_F(FaderTest, MovieFaderWithoutAPlayerStillFadesItsColour) {
    engine::SceneObject* o = Make("Surface", nullptr, false);
    auto* renderer = o->AddComponent<engine::MeshRenderer>();
    auto* fader = o->AddComponent<MovieFader>();
    o->SetActive(true);
    fader->FadeIn(false, true);
    Frames(70);
    EXPECT_EQ(renderer->material()->color(), (engine::Color{1, 1, 1, 1}));
    // The fade has ended at full level, yet without a player the volume reads as 0.
    EXPECT_EQ(fader->Volume(), 0.0f);
}

// ---- FadeIn ----------------------------------------------------------------------------------

TEST_F(FaderTest, FadeInComponentFadesTheNamedPropertyOnEveryEnable) {
    engine::SceneObject* o = Make("Sign", nullptr, false);
    auto* renderer = o->AddComponent<engine::MeshRenderer>();
    auto* fade = o->AddComponent<FadeIn>();
    // Name and time are set while the object is inactive, because enabling it starts the fade.
    fade->textureName = "_Tint";
    fade->fadeInTime = 0.25f;
    renderer->material()->SetColor("_Tint", {0.5f, 0.25f, 1, 1});
    o->SetActive(true);
    // Only the alpha is cleared on enabling; red, green and blue keep the values set above.
    EXPECT_EQ(renderer->material()->GetColor("_Tint"), (engine::Color{0.5f, 0.25f, 1, 0}));
    // 0.25 s is 15 frames, with one to spare.
    Frames(16);
    EXPECT_EQ(renderer->material()->GetColor("_Tint"), (engine::Color{0.5f, 0.25f, 1, 1}));
    o->SetActive(false);
    // Each enable starts again from alpha 0, even though the previous fade had finished.
    o->SetActive(true);
    EXPECT_EQ(renderer->material()->GetColor("_Tint").a, 0.0f);
}

// ---- CameraFlash -----------------------------------------------------------------------------

class CameraFlashTest : public KorvelTest {
  protected:
    void SetUp() override {
        KorvelTest::SetUp();
        object = Make("Flash", nullptr, false);
        image = object->AddComponent<engine::UIImage>();
        flash = object->AddComponent<CameraFlash>();
        object->SetActive(true);
    }
    engine::SceneObject* object = nullptr;
    engine::UIImage* image = nullptr;
    CameraFlash* flash = nullptr;
};

// The image is only switched on while a flash plays, and the static calls reach the component
// through the instance recorded on enabling.
TEST_F(CameraFlashTest, EnablingHidesTheImageAndBecomesTheInstance) {
    EXPECT_EQ(CameraFlash::Instance(), flash);
    EXPECT_FALSE(image->enabled());
    EXPECT_FALSE(CameraFlash::flashing());
}

TEST_F(CameraFlashTest, TwoFlashesATenthApartPlayOnce) {
    CameraFlash::Flash();
    EXPECT_TRUE(CameraFlash::flashing());
    EXPECT_TRUE(image->enabled());
    EXPECT_EQ(image->color(), (engine::Color{1, 1, 1, 0.125f}));
    Frames(6);
    CameraFlash::Flash();
    // Ten frames, about 0.167 s, have now passed since the first call. A flash restarted by the
    // second call would be only 4 frames old.
    Frames(4);  // the rise (1/15 s) is over: opaque white while holding
    EXPECT_EQ(image->color(), (engine::Color{1, 1, 1, 1}));
    // About 0.9 s in all: finished by 0.95 s from the first call, not restarted by the second.
    Frames(47);
    // Frame 57 is 0.95 s. A flash restarted at frame 6 would last until about frame 60 and still
    // be running here.
    EXPECT_FALSE(CameraFlash::flashing());
    EXPECT_FALSE(image->enabled());
    // The colour is back at its starting alpha, ready for the next flash.
    EXPECT_EQ(image->color(), (engine::Color{1, 1, 1, 0.125f}));
}

TEST_F(CameraFlashTest, FlashIsStillRunningJustBeforeItsEnd) {
    CameraFlash::Flash();
    // With the test above, this puts the length of a flash between 50 and 57 frames.
    Frames(50);  // 0.83 s
    EXPECT_TRUE(CameraFlash::flashing());
    EXPECT_TRUE(image->enabled());
}

TEST_F(CameraFlashTest, SwitchingTheFlashOffMidwayLetsTheNextFlashPlay) {
    CameraFlash::Flash();
    Frames(10);
    object->SetActive(false);
    // Switching off must clear the flashing state; if it stayed set, the next call would be taken
    // for a double and ignored.
    EXPECT_FALSE(CameraFlash::flashing());
    object->SetActive(true);
    CameraFlash::Flash();
    EXPECT_TRUE(CameraFlash::flashing());
    EXPECT_TRUE(image->enabled());
}

TEST_F(FaderTest, FlashWithoutAnInstanceDoesNothing) {
    // The call is static, so it can come in a scene that has no flash component and must then
    // leave the state unchanged.
    CameraFlash::Flash();
    EXPECT_FALSE(CameraFlash::flashing());
}

}  // namespace
}  // namespace korvel::test
