/*
 * Exercises VideoPlayback without an engine world: the caller passes time in through Update and
 * collects events with TakeEvents. Most tests use the Stepper, which runs a deterministic player
 * in steps of 1/60 s, so step counts, clock values and pictures can be predicted from a clip's
 * length and its 25 frames a second. Control calls change the clock and the state at once, while
 * the picture for the new time follows with the next Update. Later tests cover files that cannot
 * be opened or end early, the mode that does not wait for frames, and the reuse of frame buffers.
 */
#include "platform/video/video_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "media_test_support.h"
#include "platform/video/audio_output.h"

namespace platform::video {
namespace {

using testing::Clip;
using testing::PixelHash;

// A 25 fps frame lasts 0.04 s, which is 2.4 of these steps, so the same picture stays up for two
// or three steps.
constexpr double kStep = 1.0 / 60.0;

// Keeps only the order of the events, so a whole sequence can be compared in one check and a
// missing, extra or repeated event fails it.
std::vector<MediaEvent> Types(const std::vector<MediaEventRecord>& records) {
    std::vector<MediaEvent> out;
    for (const auto& r : records) out.push_back(r.type);
    return out;
}

// A deterministic player stepped like a headless frame loop; collects every event.
struct Stepper {
    // In this mode Update waits for the frame that is due, so results don't depend on how fast the
    // machine decodes.
    VideoPlayback player{PlaybackOptions{.deterministic = true}};
    std::vector<MediaEventRecord> events;
    int steps = 0;

    void Step(double dt = kStep) {
        player.Update(dt);
        // Events are drained after each Update; they stay in `events` until a test clears them.
        for (const auto& e : player.TakeEvents()) events.push_back(e);
        ++steps;
    }
    // Steps until FinishedPlaying (or `limit` steps); returns the steps taken.
    int RunToFinish(int limit = 1000) {
        // Counts from here, so it can run more than once on one Stepper. An old FinishedPlaying
        // still in `events` ends the loop after 0 steps, so clear the list before running again.
        const int begin = steps;
        while (steps - begin < limit && !Has(MediaEvent::FinishedPlaying)) Step();
        return steps - begin;
    }
    bool Has(MediaEvent type) const {
        return std::any_of(events.begin(), events.end(), [&](auto& e) { return e.type == type; });
    }
    // The -1 for no picture lies before any frame's time, so it cannot be mistaken for the first
    // frame at 0.
    double FrameTime() const { return player.CurrentFrame() ? player.CurrentFrame()->time : -1.0; }
};

TEST(VideoPlaybackTest, OpenReportsMetaDataThenFirstFrameThenFinished) {
    Stepper s;
    ASSERT_TRUE(s.player.Open(Clip("short.mp4"), true));
    EXPECT_TRUE(s.player.IsOpen());
    EXPECT_EQ(s.player.Path(), Clip("short.mp4"));
    EXPECT_DOUBLE_EQ(s.player.DurationMs(), 1000.0);
    EXPECT_EQ(s.player.Info().width, 160);
    EXPECT_TRUE(s.player.IsPlaying());

    const int steps = s.RunToFinish();
    EXPECT_EQ(Types(s.events),
              (std::vector<MediaEvent>{MediaEvent::MetaDataReady, MediaEvent::ReadyToPlay,
                                       MediaEvent::Started, MediaEvent::FirstFrameReady,
                                       MediaEvent::FinishedPlaying}));
    EXPECT_NEAR(steps, 60, 1);  // 1 s at 60 steps a second
    EXPECT_FALSE(s.player.IsPlaying());
    EXPECT_TRUE(s.player.IsFinished());
    // The clock stops on the duration itself and does not overshoot by part of a step.
    EXPECT_DOUBLE_EQ(s.player.TimeMs(), 1000.0);
    ASSERT_NE(s.player.CurrentFrame(), nullptr);
    // The clip has 25 frames, numbered from 0, so the last one starts at 24 / 25 = 0.96 s.
    EXPECT_NEAR(s.FrameTime(), 0.96, 1e-9);  // the last frame stays on show
}

TEST(VideoPlaybackTest, OpenWithoutAutoStartShowsTheFirstFrameAndHoldsTime) {
    Stepper s;
    ASSERT_TRUE(s.player.Open(Clip("short.mp4"), false));
    for (int i = 0; i < 10; ++i) s.Step();
    EXPECT_FALSE(s.player.IsPlaying());
    EXPECT_DOUBLE_EQ(s.player.TimeMs(), 0.0);
    EXPECT_DOUBLE_EQ(s.FrameTime(), 0.0);
    // A picture is reported although playback never started; FirstFrameReady and Started are
    // independent of each other.
    EXPECT_TRUE(s.Has(MediaEvent::FirstFrameReady));
    EXPECT_FALSE(s.Has(MediaEvent::Started));
}

TEST(VideoPlaybackTest, FramesFollowTheClockExactly) {
    Stepper s;
    ASSERT_TRUE(s.player.Open(Clip("short.mp4"), true));
    for (int i = 0; i < 30; ++i) {
        s.Step();
        // 25 fps: the frame on show is the one that started last, at or before the clock.
        const double t = s.player.TimeMs() / 1000.0;
        // At step 3 the clock is 0.05 s; 0.05 * 25 = 1.25, so frame 1 at 0.04 s is due. The small
        // addition matters on a boundary: at step 12, 0.2 * 25 may come out just under 5, and
        // floor would then pick frame 4.
        EXPECT_NEAR(s.FrameTime(), std::floor(t * 25.0 + 1e-9) / 25.0, 1e-9) << "step " << i;
    }
}

TEST(VideoPlaybackTest, HeadlessRunsPresentTheSameFramesAtTheSameSteps) {
    auto run = [] {
        Stepper s;
        EXPECT_TRUE(s.player.Open(Clip("short.mp4"), true));
        std::vector<std::uint64_t> hashes;
        // The clip ends after about 60 steps; the extra ones compare the picture that stays up
        // after the end too.
        for (int i = 0; i < 70; ++i) {
            s.Step();
            hashes.push_back(s.player.CurrentFrame() ? PixelHash(*s.player.CurrentFrame()) : 0);
        }
        return hashes;
    };
    const auto first = run();
    EXPECT_EQ(first, run());
    // A player stuck on one picture would also repeat itself exactly. More than 20 different
    // hashes out of 25 frames show that the picture really moved.
    EXPECT_GT(std::set<std::uint64_t>(first.begin(), first.end()).size(), 20u);
}

TEST(VideoPlaybackTest, PauseAndAZeroTimeStepHoldTimeAndPicture) {
    Stepper s;
    ASSERT_TRUE(s.player.Open(Clip("short.mp4"), true));
    for (int i = 0; i < 12; ++i) s.Step();
    const double time = s.player.TimeMs();
    // The version tells whether a new picture was put up, so an unchanged value proves the frame
    // was left alone and not shown again.
    const auto version = s.player.FrameVersion();
    // The player still counts as playing here, unlike after Pause below; time stands still only
    // because each step is 0 long.
    for (int i = 0; i < 10; ++i) s.Step(0.0);  // time scale 0
    EXPECT_DOUBLE_EQ(s.player.TimeMs(), time);
    EXPECT_EQ(s.player.FrameVersion(), version);

    s.player.Pause();
    EXPECT_TRUE(s.player.IsPaused());
    EXPECT_FALSE(s.player.IsPlaying());
    for (int i = 0; i < 10; ++i) s.Step();
    EXPECT_DOUBLE_EQ(s.player.TimeMs(), time);
    EXPECT_EQ(s.player.FrameVersion(), version);

    s.player.Play();
    s.Step();
    EXPECT_GT(s.player.TimeMs(), time);
    EXPECT_FALSE(s.player.IsPaused());
}

TEST(VideoPlaybackTest, SeekShowsTheSameFrameAsPlayingThere) {
    Stepper played;
    ASSERT_TRUE(played.player.Open(Clip("short.mp4"), true));
    while (played.player.TimeMs() < 700.0) played.Step();
    // The loop stops on the first step at or past 700 ms. Whether rounding makes that 700 or 716.7
    // ms, the frame due is number 17, at 0.68 s.
    const double time = played.player.TimeMs();
    ASSERT_NE(played.player.CurrentFrame(), nullptr);

    Stepper sought;
    ASSERT_TRUE(sought.player.Open(Clip("short.mp4"), false));
    // Puts the first frame on show before the seek, so the sought picture has to replace one that
    // is already up.
    sought.Step();
    sought.player.Seek(time);
    EXPECT_DOUBLE_EQ(sought.player.TimeMs(), time);
    sought.Step();  // paused: the sought frame shows all the same
    ASSERT_NE(sought.player.CurrentFrame(), nullptr);
    EXPECT_DOUBLE_EQ(sought.FrameTime(), played.FrameTime());
    // Equal times aren't enough: a decoder that resumed at the wrong place could label a damaged
    // picture with the right time, so the pixels are compared as well.
    EXPECT_EQ(PixelHash(*sought.player.CurrentFrame()), PixelHash(*played.player.CurrentFrame()));
}

TEST(VideoPlaybackTest, SeekClampsToTheMediaAndIgnoresNaN) {
    Stepper s;
    ASSERT_TRUE(s.player.Open(Clip("short.mp4"), false));
    s.player.Seek(5000.0);
    EXPECT_DOUBLE_EQ(s.player.TimeMs(), 1000.0);
    s.player.Seek(-20.0);
    EXPECT_DOUBLE_EQ(s.player.TimeMs(), 0.0);
    s.player.Seek(300.0);
    // NaN compares false with both bounds, so a plain clamp would let it through; the seek must be
    // dropped and leave the clock at 300 ms.
    s.player.Seek(std::nan(""));
    EXPECT_DOUBLE_EQ(s.player.TimeMs(), 300.0);
}

TEST(VideoPlaybackTest, RateTwoFinishesInHalfTheTime) {
    Stepper normal, fast;
    ASSERT_TRUE(normal.player.Open(Clip("short.mp4"), true));
    // Set before anything is open: the rate belongs to the player and has to survive Open.
    fast.player.SetRate(2.0f);
    ASSERT_TRUE(fast.player.Open(Clip("short.mp4"), true));
    const int normalSteps = normal.RunToFinish();
    const int fastSteps = fast.RunToFinish();
    EXPECT_NEAR(fastSteps, normalSteps / 2.0, 1.0);
    EXPECT_TRUE(fast.Has(MediaEvent::FinishedPlaying));
}

TEST(VideoPlaybackTest, NegativeRatePlaysBackwardsToTheStartThenFinishes) {
    Stepper s;
    ASSERT_TRUE(s.player.Open(Clip("short.mp4"), false));
    s.player.Seek(500.0);
    s.player.SetRate(-1.0f);
    s.player.Play();
    std::vector<double> times;
    // Steps by hand instead of calling RunToFinish, because the frame time is needed after each
    // step; the limit of 200 ends the loop if the finish never comes.
    while (!s.Has(MediaEvent::FinishedPlaying) && s.steps < 200) {
        s.Step();
        times.push_back(s.FrameTime());
        const double t = s.player.TimeMs() / 1000.0;
        EXPECT_LE(s.FrameTime(), t + 1e-9);
        // With the check above, this says the clock lies between the frame's start and its end
        // 0.04 s later, the same rule as when playing forwards.
        EXPECT_GT(s.FrameTime() + 0.04, t - 1e-9);  // the frame covers the clock
    }
    EXPECT_NEAR(s.steps, 30, 1);  // 0.5 s back to the start
    // Sorted when read from back to front, so no frame on the way back is later than the one
    // before it.
    EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend()));
    EXPECT_DOUBLE_EQ(s.player.TimeMs(), 0.0);
    EXPECT_DOUBLE_EQ(s.FrameTime(), 0.0);

    // Playing again at a negative rate starts from the end.
    s.player.Play();
    s.Step();
    // Play jumps to 1000 ms and one step back gives 983.3 ms; 0.9833 * 25 = 24.6, so frame 24 at
    // 0.96 s is up.
    EXPECT_NEAR(s.player.TimeMs(), 1000.0 - 1000.0 * kStep, 1e-6);
    EXPECT_NEAR(s.FrameTime(), 0.96, 1e-9);
}

TEST(VideoPlaybackTest, LoopGoesOnFromTheStartWithoutFinishing) {
    for (float rate : {1.0f, -1.0f}) {
        Stepper s;
        // Loop and rate are set before Open and must still apply to the clip opened afterwards.
        s.player.SetLoop(true);
        s.player.SetRate(rate);
        ASSERT_TRUE(s.player.Open(Clip("short.mp4"), true));
        for (int i = 0; i < 90; ++i) s.Step();  // 1.5 s over a 1 s clip
        EXPECT_TRUE(s.player.IsPlaying()) << rate;
        EXPECT_FALSE(s.Has(MediaEvent::FinishedPlaying)) << rate;
        // Forwards, 1500 ms wraps once to 500 ms. Backwards, the clock starts at 0, wraps to the
        // end at once and has come back to 500 ms after the same 90 steps.
        EXPECT_NEAR(s.player.TimeMs(), 500.0, 20.0) << rate;
        // At 0.5 s frame 12 is due, at 12 / 25 = 0.48 s; the margin lets a neighbouring frame pass
        // when the clock is a little off.
        EXPECT_NEAR(s.FrameTime(), 0.48, 0.041) << rate;
    }
}

TEST(VideoPlaybackTest, StopTakesThePictureAwayAndPlayBringsItBack) {
    Stepper s;
    ASSERT_TRUE(s.player.Open(Clip("short.mp4"), true));
    for (int i = 0; i < 20; ++i) s.Step();
    s.player.Stop();
    EXPECT_EQ(s.player.CurrentFrame(), nullptr);
    EXPECT_FALSE(s.player.IsPlaying());
    // Stopped is a state of its own: neither playing nor paused. Pause keeps the time and the
    // picture, Stop gives up both.
    EXPECT_FALSE(s.player.IsPaused());
    EXPECT_DOUBLE_EQ(s.player.TimeMs(), 0.0);
    // Stepping alone must not bring the picture back; only Play does.
    for (int i = 0; i < 5; ++i) s.Step();
    EXPECT_EQ(s.player.CurrentFrame(), nullptr);
    s.player.Play();
    s.Step();
    EXPECT_NEAR(s.FrameTime(), 0.0, 1e-9);
}

TEST(VideoPlaybackTest, RewindReturnsToTheStartAndKeepsPlaying) {
    Stepper s;
    ASSERT_TRUE(s.player.Open(Clip("short.mp4"), true));
    for (int i = 0; i < 40; ++i) s.Step();
    s.player.Rewind();
    EXPECT_DOUBLE_EQ(s.player.TimeMs(), 0.0);
    EXPECT_TRUE(s.player.IsPlaying());
    s.Step();
    // One step after the rewind the clock is at 16.7 ms, still inside the first frame's 40 ms.
    EXPECT_DOUBLE_EQ(s.FrameTime(), 0.0);
}

TEST(VideoPlaybackTest, PlayAfterTheEndStartsAgain) {
    Stepper s;
    ASSERT_TRUE(s.player.Open(Clip("short.mp4"), true));
    s.RunToFinish();
    // Without this, RunToFinish would find the old FinishedPlaying and return 0.
    s.events.clear();
    s.player.Play();
    EXPECT_DOUBLE_EQ(s.player.TimeMs(), 0.0);
    EXPECT_NEAR(s.RunToFinish(), 60, 1);
    // MetaDataReady, ReadyToPlay and FirstFrameReady don't come again: they belong to opening the
    // clip, not to each playing of it.
    EXPECT_EQ(Types(s.events),
              (std::vector<MediaEvent>{MediaEvent::Started, MediaEvent::FinishedPlaying}));
}

TEST(VideoPlaybackTest, ASecondOpenReplacesTheFirst) {
    Stepper s;
    ASSERT_TRUE(s.player.Open(Clip("short.mp4"), true));
    ASSERT_TRUE(s.player.Open(Clip("other.mp4"), true));  // before any update of the first
    EXPECT_EQ(s.player.Path(), Clip("other.mp4"));
    const int steps = s.RunToFinish();
    EXPECT_NEAR(steps, 30, 1);  // other.mp4 lasts 0.5 s
    ASSERT_NE(s.player.CurrentFrame(), nullptr);
    EXPECT_EQ(s.player.CurrentFrame()->width, 96);
    // The first clip leaves only its Closing behind. Its own MetaDataReady and ReadyToPlay, not
    // yet collected, are gone, so a listener doesn't take them for news of the second clip.
    EXPECT_EQ(Types(s.events),
              (std::vector<MediaEvent>{MediaEvent::Closing, MediaEvent::MetaDataReady,
                                       MediaEvent::ReadyToPlay, MediaEvent::Started,
                                       MediaEvent::FirstFrameReady, MediaEvent::FinishedPlaying}));
}

TEST(VideoPlaybackTest, AStreamWithoutDurationReportsNaNAndStillFinishes) {
    Stepper s;
    ASSERT_TRUE(s.player.Open(Clip("stream.h264"), true));
    // With no length to go by, the end is known only once the decoder runs out of frames: 10
    // frames of 40 ms make 400 ms, or 24 steps.
    EXPECT_TRUE(std::isnan(s.player.DurationMs()));
    EXPECT_NEAR(s.RunToFinish(), 24, 1);  // 10 frames at 25 fps
    EXPECT_NEAR(s.player.TimeMs(), 400.0, 1e-6);
}

TEST(VideoPlaybackTest, SoundIsDecodedAlongsideAndKeptSilent) {
    auto audio = std::make_shared<SilentAudioOutput>();
    Stepper s;
    // Set before Open, so that the output learns the sample rate and channel count of this clip.
    s.player.SetAudioOutput(audio);
    s.player.SetVolume(0.25f);
    ASSERT_TRUE(s.player.Open(Clip("short_audio.mp4"), true));
    EXPECT_NEAR(s.RunToFinish(), 60, 1);
    EXPECT_EQ(audio->sampleRate(), 44100);
    EXPECT_EQ(audio->channels(), 1);
    // One second holds 44100 sample frames, so this asks for more than 35280, or 80 percent, and
    // leaves room for sound not yet handed over at the end.
    EXPECT_GT(audio->framesSeen(), 44100 * 8 / 10);
    EXPECT_FLOAT_EQ(audio->volume(), 0.25f);
}

TEST(VideoPlaybackTest, VolumeIsClampedAndRateMustBeFinite) {
    VideoPlayback player;
    player.SetVolume(3.0f);
    EXPECT_FLOAT_EQ(player.Volume(), 1.0f);
    player.SetVolume(-1.0f);
    EXPECT_FLOAT_EQ(player.Volume(), 0.0f);
    engine::ScopedLogCapture log;
    player.SetRate(1.5f);
    // Refused with a warning, so the 1.5 set just before stays in force.
    player.SetRate(std::nanf(""));
    EXPECT_FLOAT_EQ(player.Rate(), 1.5f);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "finite"), 1u);
}

TEST(VideoPlaybackTest, ControlsWithNothingOpenDoNothing) {
    Stepper s;
    engine::ScopedLogCapture log;
    s.player.Play();
    s.player.Seek(100.0);
    s.player.Stop();
    s.Step();
    EXPECT_FALSE(s.player.IsPlaying());
    EXPECT_EQ(s.player.CurrentFrame(), nullptr);
    // Not even Stop may report an event when there was nothing to stop.
    EXPECT_TRUE(s.events.empty());
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

// A file that Open must refuse, with the text its error message has to contain; the name becomes
// part of the test's name.
struct BadInput {
    const char* name;
    const char* file;
    const char* reason;  // a fragment of FFmpeg's (or the player's) reason
};

class VideoPlaybackBadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(VideoPlaybackBadInputTest, OpenFailsWithOneErrorAndAnErrorEvent) {
    engine::ScopedLogCapture log;
    Stepper s;
    const std::string path = Clip(GetParam().file);
    EXPECT_FALSE(s.player.Open(path, true));
    EXPECT_FALSE(s.player.IsOpen());
    EXPECT_TRUE(s.player.Path().empty());
    ASSERT_EQ(log.Count(engine::LogType::Error), 1u);
    // The total is 1 as well, so the path and the reason stand in the same message.
    EXPECT_EQ(log.Count(engine::LogType::Error, path), 1u);
    EXPECT_EQ(log.Count(engine::LogType::Error, GetParam().reason), 1u)
        << log.sink().Messages().back().text;
    // The failure is known from Open's result at once, but its event waits until the step collects
    // it.
    s.Step();
    ASSERT_EQ(s.events.size(), 1u);
    EXPECT_EQ(s.events[0].type, MediaEvent::Error);
    EXPECT_EQ(s.events[0].error, MediaError::LoadFailed);
    EXPECT_EQ(s.player.CurrentFrame(), nullptr);
    // The player stays usable.
    EXPECT_TRUE(s.player.Open(Clip("short.mp4"), false));
}

// The last argument builds each test's name from the case, so a failing file shows by name and not
// by index.
INSTANTIATE_TEST_SUITE_P(
    Files, VideoPlaybackBadInputTest,
    ::testing::Values(BadInput{"Missing", "missing.mp4", "No such file or directory"},
                      BadInput{"NotAVideo", "garbage.mp4", "Invalid data found"},
                      BadInput{"Truncated", "truncated.mp4", "Invalid data found"},
                      BadInput{"NoVideoStream", "audio_only.m4a", "no video stream"},
                      BadInput{"AFolder", "", "Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::video

namespace platform::video {
namespace {

TEST(VideoPlaybackTest, AFileWhoseDataEndsEarlyPlaysWhatItHasThenFinishes) {
    engine::ScopedLogCapture log;
    Stepper s;
    ASSERT_TRUE(s.player.Open(Clip("cut.mp4"), true));
    EXPECT_DOUBLE_EQ(s.player.DurationMs(), 1000.0);  // the index still tells the full length
    s.RunToFinish();
    ASSERT_TRUE(s.Has(MediaEvent::FinishedPlaying));
    EXPECT_GT(s.FrameTime(), 0.2);
    EXPECT_LT(s.FrameTime(), 0.96);  // the last frames are missing
    // The clock ends with the data that could be decoded and does not run on to the 1000 ms the
    // index promised.
    EXPECT_LT(s.player.TimeMs(), 1000.0);
    EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

TEST(VideoPlaybackTest, WithoutWaitingForFramesPlaybackStillReachesTheEnd) {
    // The windowed mode: Update never blocks; frames show once decoded, never out of order.
    VideoPlayback player;
    ASSERT_FALSE(player.Deterministic());
    ASSERT_TRUE(player.Open(Clip("short.mp4"), true));
    std::vector<MediaEvent> events;
    double last = -1.0;
    // At least 2 ms of real time pass for each 16.7 ms of media time, which gives decoding a
    // chance to keep up; 2000 rounds bound the wait if the end never comes.
    for (int i = 0; i < 2000 && !player.IsFinished(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        player.Update(kStep);
        for (const auto& e : player.TakeEvents()) events.push_back(e.type);
        if (player.CurrentFrame()) {
            // Equal times are allowed because one frame stays up over several updates; the
            // starting value of -1 lets the frame at 0 pass.
            EXPECT_GE(player.CurrentFrame()->time, last);
            last = player.CurrentFrame()->time;
        }
    }
    ASSERT_TRUE(player.IsFinished());
    const auto first = std::find(events.begin(), events.end(), MediaEvent::FirstFrameReady);
    const auto finished = std::find(events.begin(), events.end(), MediaEvent::FinishedPlaying);
    EXPECT_LT(first, finished);
    // If the finish were missing, its iterator would be the end of the list and the order check
    // above would still pass, so it is checked on its own.
    EXPECT_NE(finished, events.end());
}

}  // namespace
}  // namespace platform::video

namespace platform::video {
namespace {

TEST(VideoPlaybackTest, FramesAreRecycledRatherThanAllocatedPerFrame) {
    Stepper s;
    ASSERT_TRUE(s.player.Open(Clip("short.mp4"), true));
    for (int play = 0; play < 3; ++play) {
        // Each round has to wait for its own finish; an old event would end it at once. Three
        // rounds of 25 frames make the 75.
        s.events.clear();
        s.player.Play();
        s.RunToFinish();
    }
    // 75 frames went through a pool no larger than the queue plus the frame on show, the one
    // being decoded and the one being looked at.
    EXPECT_GT(s.player.PooledFrames(), 0u);
    // The Stepper sets only `deterministic`, so its queue length is the default read here.
    EXPECT_LE(s.player.PooledFrames(), PlaybackOptions{}.queueFrames + 3);
}

}  // namespace
}  // namespace platform::video
