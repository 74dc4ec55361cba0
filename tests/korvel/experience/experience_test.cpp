// The experience's components on a small World: scene audio, lights and flips; the director's
// scene switches, pop-up hook and end-page count; the map and pop-ups with the 10 s countdown.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/io/folders.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/group_opacity.h"
#include "korvel/experience/ambient_noise_helper.h"
#include "korvel/experience/anim_audio_helper.h"
#include "korvel/experience/flip_helper.h"
#include "korvel/experience/korvel_anim_helper.h"
#include "korvel/experience/korvel_object_handler.h"
#include "korvel/experience/light_helper.h"
#include "korvel/experience/map_helper.h"
#include "korvel/experience/popup_helper.h"
#include "korvel/render/ripple_generator.h"

namespace korvel {
namespace {

// Loads the clip on the first call and hands out the same shared clip from then on, so two sources
// given Tone() cannot be told apart by their clip.
std::shared_ptr<engine::AudioClip> Tone() {
    static auto clip =
        engine::AudioClip::LoadFile(std::string(KORVEL_BINARY_DIR) + "/media/test/tone.wav");
    return clip;
}

engine::AudioSource* Speaker(engine::World& world, const char* name,
                             engine::Transform* parent = nullptr) {
    auto* s = world.CreateObject(name, parent)->AddComponent<engine::AudioSource>();
    // With play-on-awake off, a source that is playing must have been started by the code under
    // test.
    s->playOnAwake = false;
    s->SetClip(Tone());
    return s;
}

TEST(SceneAudio, AmbientSoundsLightsAndFlips) {
    engine::World world;
    ASSERT_TRUE(Tone());
    AmbientNoiseHelper::StopAmbient();  // before any start: nothing
    auto* ambient = world.CreateObject("Ambient")->AddComponent<AmbientNoiseHelper>();
    ambient->ggbAmbient = Speaker(world, "GGB");
    ambient->campAmbient = Speaker(world, "Camp");
    LightHelper::ChangeLight("Reset");  // before the light component: nothing
    // Steps one frame so that the ambient component has started before its static calls are
    // expected to reach it.
    world.Step();
    AmbientNoiseHelper::StartGGB();
    AmbientNoiseHelper::StartCamp();
    EXPECT_TRUE(ambient->ggbAmbient->isPlaying());
    EXPECT_TRUE(ambient->campAmbient->isPlaying());
    // Stopping the ambient sound ends the camp sound but leaves the GGB one running, as the two
    // checks below show.
    AmbientNoiseHelper::StopAmbient();
    EXPECT_TRUE(ambient->ggbAmbient->isPlaying());
    EXPECT_FALSE(ambient->campAmbient->isPlaying());

    auto* rigs = world.CreateObject("Lights");
    auto* lights = rigs->AddComponent<LightHelper>();
    // The three light groups start active, so the checks below see ActivateCampLights switch the
    // other two off rather than find them already dark.
    lights->mainLights = world.CreateObject("Main", &rigs->transform());
    lights->campLights = world.CreateObject("Camp", &rigs->transform());
    lights->lakeLights = world.CreateObject("Lake", &rigs->transform());
    LightHelper::ActivateCampLights();
    EXPECT_FALSE(lights->mainLights->activeSelf());
    EXPECT_TRUE(lights->campLights->activeSelf());
    EXPECT_FALSE(lights->lakeLights->activeSelf());
    LightHelper::ActivateLakeLights();
    EXPECT_TRUE(lights->lakeLights->activeSelf());
    EXPECT_FALSE(lights->campLights->activeSelf());

    auto* flipObject = world.CreateObject("Flip");
    // Both speakers exist under the names the helper looks for before it is added, so it can find
    // them whenever it does its lookup.
    Speaker(world, FlipHelper::kUpName, &flipObject->transform());
    Speaker(world, FlipHelper::kDownName, &flipObject->transform());
    auto* flip = flipObject->AddComponent<FlipHelper>();
    flip->FlipUp();
    EXPECT_TRUE(flip->upAudio()->isPlaying());
    flip->StopFlipUp();
    EXPECT_FALSE(flip->upAudio()->isPlaying());
}

TEST(SceneAudio, ClipCodesAndParticles) {
    engine::World world;
    auto* root = world.CreateObject("GGB");
    auto* source = root->AddComponent<engine::AudioSource>();
    source->playOnAwake = false;
    auto* helper = root->AddComponent<AnimAudioHelper>();
    helper->first = engine::Asset<engine::AudioClip>("first", Tone());
    // Loaded separately instead of through Tone(), which would return the first clip again and
    // make the pointer comparisons below unable to tell first from second.
    helper->second = engine::Asset<engine::AudioClip>(
        "second",
        engine::AudioClip::LoadFile(std::string(KORVEL_BINARY_DIR) + "/media/test/tone.wav"));
    // Codes 1 and 2 choose the first and second clip. The values just outside that range leave the
    // source silent and with no clip.
    for (int code : {0, 3}) {
        helper->SwapAndPlay(code);
        EXPECT_FALSE(source->isPlaying()) << code;
        EXPECT_EQ(source->clip().shared(), nullptr) << code;
    }
    // SwapAudio changes the clip without starting it, while SwapAndPlay below does both.
    helper->SwapAudio(2);
    EXPECT_EQ(source->clip().shared(), helper->second.shared());
    EXPECT_FALSE(source->isPlaying());
    helper->SwapAndPlay(1);
    EXPECT_EQ(source->clip().shared(), helper->first.shared());
    EXPECT_TRUE(source->isPlaying());
    {
        engine::ScopedLogCapture log;
        // Two calls without a particle object must add up to one warning, so an animation that
        // repeats the event does not flood the log.
        helper->ActivateParticleSystem(1);  // no particle object: nothing, one line
        helper->ActivateParticleSystem(2);
        EXPECT_EQ(log.Count(engine::LogType::Warning, "has no particle object"), 1u);
    }
    auto* particles = world.CreateObject("Particles", &root->transform());
    particles->SetActive(false);
    helper->particleSystem = particles;
    // Code 1 switches the object on and 2 switches it off. Any other code, such as 3, must leave
    // it as it was, here inactive.
    helper->ActivateParticleSystem(3);
    EXPECT_FALSE(particles->activeSelf());
    helper->ActivateParticleSystem(1);
    EXPECT_TRUE(particles->activeSelf());
    helper->ActivateParticleSystem(2);
    EXPECT_FALSE(particles->activeSelf());
}

// The experience root with the director, five scene roots with a renderer each, and the map and
// pop-ups, all in one World.
class DirectorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The animator's controller path is looked up below this content root, so it is set before
        // the animator is made. TearDown clears it again for the tests that follow.
        engine::Folders::SetContentRoot(std::string(KORVEL_SOURCE_DIR) + "/tests/e2e/content");
        auto* root = world.CreateObject("Experience");
        root->SetActive(false);  // the director collects its lists when the root first wakes
        anim = root->AddComponent<engine::Animator>();
        anim->SetControllerPath("anim/road/experience");
        handler = root->AddComponent<KorvelObjectHandler>();
        handler->allAnims = {anim};
        director = root->AddComponent<KorvelAnimHelper>();
        const char* names[5] = {"Intro", "GGB", "Camp", "Sunflower", "Lake"};
        // The slots follow the order of the names, so index i means the same scene in names, slots
        // and renderers: 1 is GGB and 4 is Lake.
        engine::Ref<engine::SceneObject>* slots[5] = {&director->intro, &director->ggb,
                                                      &director->camp, &director->sunflower,
                                                      &director->lake};
        for (int i = 0; i < 5; ++i) {
            auto* scene = world.CreateObject(names[i], &root->transform());
            scene->AddComponent<engine::AudioSource>()->playOnAwake = false;
            scene->GetComponent<engine::AudioSource>()->SetClip(Tone());
            auto* mesh = world.CreateObject("Mesh", &scene->transform());
            mesh->AddComponent<engine::MeshFilter>();
            renderers[i] = mesh->AddComponent<engine::MeshRenderer>();
            *slots[i] = scene;
        }
        // A renderer below an inactive object is left out of the lists for good.
        auto* hidden = world.CreateObject("Hidden", &director->ggb->transform());
        hidden->SetActive(false);
        world.CreateObject("Mesh", &hidden->transform())->AddComponent<engine::MeshFilter>();
        hiddenRenderer =
            hidden->transform().GetChild(0)->sceneObject().AddComponent<engine::MeshRenderer>();
        auto* popupObject = world.CreateObject("Popups");
        popupObject->AddComponent<engine::GroupOpacity>();
        // Four masks for five scenes, since the intro has no pop-up. Pop-up indexes therefore run
        // one behind the renderer indexes: camp is renderer 2 but pop-up 1. Two pages in each give
        // the paging test a page 1 to move to.
        for (const char* mask : {"GGBMask", "CampMask", "SunflowerMask", "LakeMask"}) {
            auto* m = world.CreateObject(mask, &popupObject->transform());
            world.CreateObject("Page0", &m->transform())->AddComponent<engine::UIRect>();
            world.CreateObject("Page1", &m->transform())->AddComponent<engine::UIRect>();
        }
        popups = popupObject->AddComponent<PopupHelper>();
        // Wakes the root only now, with scenes, renderers and pop-ups all in place. A renderer
        // added after this would be missing from the director's lists.
        root->SetActive(true);
        world.Step();
    }
    void TearDown() override { engine::Folders::SetContentRoot({}); }
    // Steps whole frames until the given time has passed. The small tolerance absorbs rounding in
    // the summed frame times; without it a sum just short of the end would cost one frame too
    // many.
    void StepSeconds(double s) {
        const double end = world.time().time + s;
        while (world.time().time < end - 1e-9) world.Step();
    }

    // The World owns the objects, and the pointers below only borrow from it, so they are valid
    // for as long as this member lives.
    engine::World world;
    engine::Animator* anim = nullptr;
    KorvelObjectHandler* handler = nullptr;
    KorvelAnimHelper* director = nullptr;
    PopupHelper* popups = nullptr;
    engine::MeshRenderer* renderers[5] = {};
    engine::MeshRenderer* hiddenRenderer = nullptr;
};

TEST_F(DirectorTest, SwitchingScenes) {
    using S = KorvelAnimHelper::scene;
    for (auto* r : renderers) EXPECT_FALSE(r->enabled());  // all scenes off at creation
    // The GGB scene has two renderers below it, but the one under the inactive object was not
    // collected, which leaves one.
    EXPECT_EQ(director->meshes(S::ggb).size(), 1u);
    // The argument picks the mode: 1 shows the scene and makes it current, 0 hides its renderers,
    // and 2 shows the renderers without changing the current scene.
    director->EnableGGB(1);
    EXPECT_TRUE(renderers[1]->enabled());
    EXPECT_TRUE(hiddenRenderer->enabled());  // never switched by the director
    EXPECT_EQ(director->currentScene, S::ggb);
    director->audio(S::ggb)->Play();
    director->EnableGGB(0);
    EXPECT_FALSE(renderers[1]->enabled());
    EXPECT_EQ(director->currentScene, S::ggb);          // unchanged
    EXPECT_TRUE(director->audio(S::ggb)->isPlaying());  // switching off leaves the audio
    director->EnableCamp(2);                            // renderers only
    EXPECT_TRUE(renderers[2]->enabled());
    EXPECT_EQ(director->currentScene, S::ggb);
    // Entering a scene with 1 also hides the others, here the camp shown by mode 2, and starts the
    // scene's own audio.
    director->EnableIntro(1);
    EXPECT_TRUE(renderers[0]->enabled());
    EXPECT_FALSE(renderers[2]->enabled());
    EXPECT_EQ(director->currentScene, S::intro);
    EXPECT_TRUE(director->audio(S::intro)->isPlaying());
    // The GGB audio has been playing since the explicit Play above, so this call has two sources
    // to silence.
    KorvelAnimHelper::StopAllAudio();
    EXPECT_FALSE(director->audio(S::intro)->isPlaying());
    EXPECT_FALSE(director->audio(S::ggb)->isPlaying());
    {
        engine::ScopedLogCapture log;  // no ripple generator: one line, the lake still switches
        // Both modes run without a generator, and together they may log the warning once.
        director->EnableLake(2);
        director->EnableLake(1);
        EXPECT_TRUE(renderers[4]->enabled());
        EXPECT_EQ(log.Count(engine::LogType::Warning, "no RippleGenerator"), 1u);
        director->EnableLake(0);
    }
}

TEST_F(DirectorTest, PopupHookCountdownAndEndPageCount) {
    // The masks give pop-ups 0 to 3, so 4 is the first index out of range: nothing is shown and no
    // countdown starts.
    director->ShowPopup(4);
    EXPECT_FALSE(popups->isVisible);
    EXPECT_FALSE(popups->timerCountDown);
    director->ShowPopup(0);
    EXPECT_TRUE(popups->isVisible);
    EXPECT_TRUE(popups->popup(0)->activeSelf());
    EXPECT_TRUE(popups->timerCountDown);
    // Stops just short of the 10 s limit, so the trigger must still be unset.
    StepSeconds(9.9);
    EXPECT_FALSE(anim->IsTriggerSet("Next"));
    // Paging restarts the countdown time without stopping it.
    popups->HandleSkipButton(1);
    EXPECT_EQ(popups->nextPage, 1);
    // 19.8 s have now passed since the pop-up opened but only 9.9 s since the paging, so an unset
    // trigger proves that the time was restarted. The next 0.2 s bring it to 10.1 s, and the
    // countdown fires and ends.
    StepSeconds(9.9);
    EXPECT_FALSE(anim->IsTriggerSet("Next"));
    StepSeconds(0.2);
    EXPECT_TRUE(anim->IsTriggerSet("Next"));
    EXPECT_FALSE(popups->timerCountDown);
    // A visible pop-up: ShowPopup shows nothing new but starts the countdown again.
    director->ShowPopup(2);
    EXPECT_TRUE(popups->popup(0)->activeSelf());
    EXPECT_FALSE(popups->popup(2)->activeSelf());
    EXPECT_TRUE(popups->timerCountDown);
    PopupHelper::HideAll();
    EXPECT_FALSE(popups->isVisible);
    EXPECT_FALSE(popups->popup(0)->activeSelf());

    // Each call adds one to the count, with no pop-up visible and no scene switch needed.
    for (int i = 0; i < 5; ++i) director->EndPageHelper();
    EXPECT_EQ(director->experiencesFinished, 5);
}

TEST_F(DirectorTest, CallAnimResetsPlaceTriggersButNotMap) {
    // Map is set first so that it has two later calls to survive. L3 must clear L2, the trigger
    // set before it, and leave Map alone.
    KorvelObjectHandler::CallAnim("Map");
    KorvelObjectHandler::CallAnim("L2");
    EXPECT_TRUE(anim->IsTriggerSet("Map"));
    EXPECT_TRUE(anim->IsTriggerSet("L2"));
    KorvelObjectHandler::CallAnim("L3");
    EXPECT_FALSE(anim->IsTriggerSet("L2"));
    EXPECT_TRUE(anim->IsTriggerSet("L3"));
    EXPECT_TRUE(anim->IsTriggerSet("Map"));
    director->SetSeenIntro();
    EXPECT_TRUE(anim->GetBool("SeenIntro"));
}

TEST_F(DirectorTest, ParentAndUnParentPark) {
    auto* anchor = world.CreateObject("Anchor");
    // Away from the origin, so that snapping to the anchor can be told from keeping the world
    // position, which would leave a local offset of -1, -2, -3 for a root at the origin.
    anchor->transform().SetPosition({1, 2, 3});
    KorvelObjectHandler::ParentTo(&anchor->transform());
    EXPECT_EQ(handler->transform().parent(), &anchor->transform());
    EXPECT_EQ(handler->transform().localPosition(), (engine::Vec3{0, 0, 0}));
    // Either result is right: the trigger is still waiting, or the animator has already used it up
    // and entered the intro.
    EXPECT_TRUE(anim->IsTriggerSet("Start") || anim->IsInState("Intro"));
    KorvelObjectHandler::UnParent();
    EXPECT_EQ(handler->transform().parent(), nullptr);
    EXPECT_EQ(handler->transform().position(), KorvelObjectHandler::kParkedPosition);
    EXPECT_TRUE(anim->IsTriggerSet("Reset"));
}

TEST_F(DirectorTest, PopupButtonOncePerTransitionAndItsColour) {
    auto* mapObject = world.CreateObject("Map");
    mapObject->AddComponent<engine::GroupOpacity>();
    auto* buttonObject = world.CreateObject("PopupButton");
    auto* image = buttonObject->AddComponent<engine::UIImage>();
    auto* button = buttonObject->AddComponent<engine::Button>();
    // The map stays inactive until its canvas and button are assigned, so the component does not
    // wake with empty references.
    mapObject->SetActive(false);
    auto* map = mapObject->AddComponent<MapHelper>();
    map->mapCanvas = mapObject->GetComponent<engine::GroupOpacity>();
    map->popups = button;
    mapObject->SetActive(true);
    // During the intro the button does nothing and does not block the next press.
    map->HandlePopupButton();
    EXPECT_FALSE(popups->isVisible);
    EXPECT_TRUE(popups->canTransition);
    // Sets the scene directly instead of calling EnableCamp, as the button only needs to know
    // which scene is current. Camp leads to pop-up 1.
    director->currentScene = KorvelAnimHelper::scene::camp;
    map->HandlePopupButton();
    // If this second press counted, it would close the pop-up again, and the visible check below
    // would fail.
    map->HandlePopupButton();  // before TransitionReady: nothing
    EXPECT_TRUE(popups->isVisible);
    EXPECT_TRUE(popups->popup(1)->activeSelf());
    EXPECT_EQ(image->color(), (engine::Color{1, 1, 1, 1}));
    // Ends the transition, so that the next press counts. That press closes the pop-up and gives
    // the button its off colour.
    popups->TransitionReady();
    map->HandlePopupButton();
    EXPECT_FALSE(popups->isVisible);
    EXPECT_NEAR(image->color().r, 0x99 / 255.0f, 1e-6f);
    // The back button stops the countdown without resetting its time.
    director->ShowPopup(1);
    StepSeconds(1.0);
    map->HandleBackButton();
    EXPECT_FALSE(popups->timerCountDown);
    // The timer counts up, so about 1 s must still be there. The bound of 0.9 leaves room for
    // frame length and would fail if the button had set it back to 0.
    EXPECT_GT(popups->timer, 0.9f);
    EXPECT_TRUE(anim->IsTriggerSet("Map"));
}

TEST(MapColours, HexTexts) {
    EXPECT_EQ(MapHelper::ParseColor(MapHelper::onColor), (engine::Color{1, 1, 1, 1}));
    // 0x99 is 153, and 153 / 255 gives 0.6 for a channel. Alpha must come out as fully opaque.
    const engine::Color grey = MapHelper::ParseColor(MapHelper::offColor);
    EXPECT_NEAR(grey.r, 0x99 / 255.0f, 1e-6f);
    EXPECT_NEAR(grey.b, 0x99 / 255.0f, 1e-6f);
    EXPECT_EQ(grey.a, 1.0f);
}

}  // namespace
}  // namespace korvel
