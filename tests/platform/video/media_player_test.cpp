/*
 * Runs a MediaPlayer component inside a stepped engine World and checks what a scene sees of it:
 * its state right after a call, the events its listener gets, and its sound stream. The tests
 * build a PlayerScene, open a generated clip through OpenMedia, step the world and then read the
 * recorded events or the MediaControl. Opening or refusing a file changes the player's state at
 * once, while the events arrive with a later world step, so a test must step before it looks for
 * them.
 */
#include "platform/video/media_player.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/audio_stream.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_registry.h"
#include "platform/video/engine_audio_output.h"
#include "scene_fixture.h"

namespace platform::video {
namespace {

using testing::PlayerScene;

TEST(MediaPlayerTest, PlaysAClipRelativeToTheMediaFolderWithEventsOnTheMainThread) {
    PlayerScene scene;
    ASSERT_TRUE(scene.player->OpenMedia("short.mp4", true));
    EXPECT_EQ(scene.player->MediaPath(), "short.mp4");
    EXPECT_TRUE(scene.player->VideoOpened());
    ASSERT_NE(scene.player->Control(), nullptr);
    EXPECT_DOUBLE_EQ(scene.player->Control()->GetDurationMs(), 1000.0);

    // StepUntil gives up after 600 frames without failing, so the Has checks below are what turn a
    // clip that never ends into a failure.
    scene.StepUntil(MediaEvent::FinishedPlaying);
    ASSERT_TRUE(scene.Has(MediaEvent::FirstFrameReady));
    ASSERT_TRUE(scene.Has(MediaEvent::FinishedPlaying));
    EXPECT_EQ(scene.FrameOf(MediaEvent::FirstFrameReady), 1);
    // The first picture shows in frame 1 and 60 more frames make up the second, hence 61; the
    // margin of 1 absorbs rounding in the summed time steps.
    EXPECT_NEAR(scene.FrameOf(MediaEvent::FinishedPlaying), 61, 1);  // 1 s at 60 frames a second
    for (const auto& e : scene.events) {
        EXPECT_EQ(e.thread, std::this_thread::get_id()) << MediaEventName(e.type);
        EXPECT_EQ(e.player, scene.player);
        EXPECT_EQ(e.error, MediaError::None);
    }
    EXPECT_FALSE(scene.player->Control()->IsPlaying());
}

TEST(MediaPlayerTest, HeadlessRunsReportEventsAtTheSameFrames) {
    auto run = [] {
        PlayerScene scene;
        EXPECT_TRUE(scene.player->OpenMedia("short.mp4", true));
        scene.world.StepFrames(30);
        // After 30 frames the clock is near 500 ms; the jump to 800 ms leaves 200 ms, about 12
        // frames, so the runs cover a seek as well as plain playing.
        scene.player->Control()->Seek(800.0);
        scene.StepUntil(MediaEvent::FinishedPlaying);
        std::vector<std::pair<MediaEvent, long long>> out;
        for (const auto& e : scene.events) out.emplace_back(e.type, e.frame);
        return out;
    };
    const auto first = run();
    EXPECT_EQ(first, run());
    // Two empty lists would compare equal too, so the comparison counts only if events were
    // recorded.
    EXPECT_FALSE(first.empty());
}

TEST(MediaPlayerTest, ATimeScaleOfZeroHoldsTheClock) {
    PlayerScene scene;
    ASSERT_TRUE(scene.player->OpenMedia("short.mp4", true));
    scene.world.StepFrames(10);
    const double time = scene.player->Control()->GetCurrentTimeMs();
    // A clock that had never started would also pass the hold check below, so it must have moved
    // first.
    EXPECT_GT(time, 0.0);
    // The time scale is static and outlives this scene. Only EXPECT checks, which do not return
    // early, stand between here and the line that sets it back to 1.
    engine::Time::SetTimeScale(0.0f);
    scene.world.StepFrames(10);
    EXPECT_DOUBLE_EQ(scene.player->Control()->GetCurrentTimeMs(), time);
    engine::Time::SetTimeScale(1.0f);
    scene.world.StepFrames(1);
    EXPECT_GT(scene.player->Control()->GetCurrentTimeMs(), time);
}

TEST(MediaPlayerTest, SettingsApplyAtOpenAndTheRateSettingAtOnce) {
    PlayerScene scene;
    scene.player->startWhenOpened = false;
    scene.player->loop = true;
    // Sets the rate through the type registry, by field name, so the test also covers the route a
    // scene file or tool would take.
    ASSERT_TRUE(engine::SetFieldValue(*scene.player, "playbackRate", engine::Value(2.0f)));
    ASSERT_TRUE(scene.player->OpenMedia("short.mp4"));
    MediaControl* control = scene.player->Control();
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->IsPlaying());
    EXPECT_TRUE(control->IsLooping());
    EXPECT_FLOAT_EQ(control->GetPlaybackRate(), 2.0f);
    // No reopening and no frame step in between: the setter must reach the control that is already
    // open.
    scene.player->SetPlaybackRate(1.0f);
    EXPECT_FLOAT_EQ(control->GetPlaybackRate(), 1.0f);
    control->SetPlaybackRate(-1.0f);  // the control's rate leaves the setting alone
    EXPECT_FLOAT_EQ(scene.player->playbackRate(), 1.0f);

    ASSERT_TRUE(engine::InvokeOperation(*scene.player, "Play"));
    EXPECT_TRUE(control->IsPlaying());
    ASSERT_TRUE(engine::InvokeOperation(*scene.player, "Pause"));
    EXPECT_TRUE(control->IsPaused());
}

TEST(MediaPlayerTest, OpensItsMediaPathAtStart) {
    PlayerScene scene;
    // Set before the first step, because that step is where the player opens its path by itself.
    scene.player->mediaPath = "other.mp4";
    scene.world.Step();
    EXPECT_EQ(scene.player->MediaPath(), "other.mp4");
    ASSERT_NE(scene.player->Control(), nullptr);
    EXPECT_TRUE(scene.player->Control()->IsPlaying());
}

TEST(MediaPlayerTest, ASecondOpenReplacesTheFirst) {
    PlayerScene scene;
    ASSERT_TRUE(scene.player->OpenMedia("short.mp4", true));
    scene.world.StepFrames(5);
    ASSERT_TRUE(scene.player->OpenMedia("other.mp4", true));
    EXPECT_EQ(scene.player->MediaPath(), "other.mp4");
    // Drops whatever the first clip reported. Closing is still expected at the front afterwards,
    // which shows that OpenMedia only queues it and the next step delivers it.
    scene.events.clear();
    const int frames = scene.StepUntil(MediaEvent::FinishedPlaying);
    EXPECT_NEAR(frames, 31, 1);  // other.mp4 lasts 0.5 s
    EXPECT_EQ(scene.player->playback().CurrentFrame()->width, 96);
    EXPECT_EQ(scene.events.front().type, MediaEvent::Closing);
}

// One refused path: the name becomes part of the test's name, and the reason is a fragment the
// error message must contain.
struct RefusedOpen {
    const char* name;
    const char* path;
    const char* reason;
};

class MediaPlayerRefusedOpenTest : public ::testing::TestWithParam<RefusedOpen> {};

TEST_P(MediaPlayerRefusedOpenTest, AnswersFalseWithOneErrorAndAnErrorEvent) {
    PlayerScene scene;
    // Starts from a playing clip, so a refused open must also close what was open before; the
    // empty path and null control below depend on that.
    ASSERT_TRUE(scene.player->OpenMedia("short.mp4", true));
    engine::ScopedLogCapture log;
    EXPECT_FALSE(scene.player->OpenMedia(GetParam().path, true));
    EXPECT_FALSE(scene.player->VideoOpened());
    EXPECT_EQ(scene.player->Control(), nullptr);
    EXPECT_TRUE(scene.player->MediaPath().empty());
    // One error in total, and one each holding the path and the reason, means that a single
    // message carries both.
    ASSERT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_EQ(log.Count(engine::LogType::Error, GetParam().path), 1u);
    EXPECT_EQ(log.Count(engine::LogType::Error, GetParam().reason), 1u);
    scene.events.clear();
    scene.world.Step();
    ASSERT_FALSE(scene.events.empty());
    // Looks at the last event because closing the first clip may report events of its own before
    // the error.
    EXPECT_EQ(scene.events.back().type, MediaEvent::Error);
    EXPECT_EQ(scene.events.back().error, MediaError::LoadFailed);
    // Transport calls by name on a closed player are harmless.
    EXPECT_TRUE(engine::InvokeOperation(*scene.player, "Play"));
    scene.world.Step();
}

// ParentFolder names a clip that exists, since the media folder itself ends in "test"; only the
// rule against leaving the folder can refuse it.
INSTANTIATE_TEST_SUITE_P(
    Paths, MediaPlayerRefusedOpenTest,
    ::testing::Values(RefusedOpen{"Missing", "missing.mp4", "No such file"},
                      RefusedOpen{"Truncated", "truncated.mp4", "Invalid data"},
                      RefusedOpen{"NoVideoStream", "audio_only.m4a", "no video stream"},
                      RefusedOpen{"ParentFolder", "../test/short.mp4",
                                  "leaves the app media folder"},
                      RefusedOpen{"AbsolutePath", "/etc/hostname", "leaves the app media folder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MediaPlayerTest, SoundGoesToAnEngineAudioStreamAtThePlayersVolume) {
    PlayerScene scene;
    ASSERT_TRUE(scene.player->OpenMedia("short_audio.mp4", false));
    scene.player->Control()->SetVolume(0.5f);
    scene.player->Control()->Play();
    scene.world.StepFrames(10);
    // A cast to a reference throws std::bad_cast if the player uses another kind of output, so the
    // test fails here rather than on a null pointer.
    auto& output = dynamic_cast<EngineAudioOutput&>(scene.player->playback().Audio());
    const auto stream = output.stream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->frequency(), 44100);
    EXPECT_EQ(stream->channels(), 1);
    EXPECT_FLOAT_EQ(stream->Volume(), 0.5f);
    EXPECT_FALSE(stream->Paused());
    scene.player->Control()->Pause();
    EXPECT_TRUE(stream->Paused());
    scene.player->Control()->Play();
    // As with Pause above, no frame is stepped before the check: the stream has to fall silent
    // within the call itself.
    scene.player->Control()->SetPlaybackRate(2.0f);  // no sound away from rate 1
    EXPECT_TRUE(stream->Paused());
}

}  // namespace
}  // namespace platform::video
