// Playback timing on the audio clock (the same with every backend): playing turns false when the
// clip's length has passed, pause holds time, Play restarts, the application's pause holds all.
#include "engine/audio/audio_playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"

namespace engine {
namespace {

class PlaybackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        AudioSystem::UseBackend(std::make_unique<SilentAudioBackend>());
        AudioSystem::Reset();
        clip_ = AudioClip::Decode("one-second", MakeWavBytes(8000, 1, 8000));
        ASSERT_TRUE(clip_);
    }
    void TearDown() override { AudioSystem::Reset(); }

    // Runs `seconds` of 1/60 s frames.
    static void Run(double seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i)
            AudioSystem::Advance(1.0 / 60.0);
    }

    std::shared_ptr<AudioClip> clip_;
};

TEST_F(PlaybackTest, PlayingUntilTheClipLengthHasPassed) {
    AudioPlayback p;
    p.SetClip(clip_);
    p.Play();
    Run(0.5);
    EXPECT_TRUE(p.IsPlaying());
    EXPECT_NEAR(p.Time(), 0.5, 1e-9);
    Run(0.49);
    EXPECT_TRUE(p.IsPlaying());
    Run(0.05);
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(p.Time(), 0.0);
    auto& silent = static_cast<SilentAudioBackend&>(AudioSystem::Backend());
    EXPECT_EQ(silent.LiveVoices(), 0);  // the ended voice was released
}

TEST_F(PlaybackTest, LoopingKeepsPlayingAndWrapsTime) {
    AudioPlayback p;
    p.SetClip(clip_);
    p.SetLoop(true);
    p.Play();
    Run(2.25);
    EXPECT_TRUE(p.IsPlaying());
    EXPECT_NEAR(p.Time(), 0.25, 1e-9);
}

TEST_F(PlaybackTest, PauseHoldsTimeAndUnPauseResumes) {
    AudioPlayback p;
    p.SetClip(clip_);
    p.Play();
    Run(0.4);
    p.Pause();
    Run(3.0);
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_TRUE(p.IsPaused());
    EXPECT_NEAR(p.Time(), 0.4, 1e-9);
    p.UnPause();
    EXPECT_TRUE(p.IsPlaying());
    Run(0.5);
    EXPECT_TRUE(p.IsPlaying());
    Run(0.15);
    EXPECT_FALSE(p.IsPlaying());
}

TEST_F(PlaybackTest, PlayWhilePlayingRestartsFromZero) {
    AudioPlayback p;
    p.SetClip(clip_);
    p.Play();
    Run(0.8);
    p.Play();
    EXPECT_EQ(p.Time(), 0.0);
    Run(0.8);
    EXPECT_TRUE(p.IsPlaying());  // 1.6 s after the first Play, 0.8 s after the second
    auto& silent = static_cast<SilentAudioBackend&>(AudioSystem::Backend());
    EXPECT_EQ(silent.LiveVoices(), 1);
}

TEST_F(PlaybackTest, StopEndsAndUnPauseAfterStopDoesNothing) {
    AudioPlayback p;
    p.SetClip(clip_);
    p.Play();
    p.Stop();
    p.UnPause();
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(p.Time(), 0.0);
}

TEST_F(PlaybackTest, NoClipStaysSilent) {
    AudioPlayback p;
    p.Play();
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_EQ(p.Time(), 0.0);
}

TEST_F(PlaybackTest, ApplicationPauseHoldsEveryVoice) {
    AudioPlayback p;
    p.SetClip(clip_);
    p.Play();
    Run(0.5);
    AudioSystem::SetApplicationPaused(true);
    Run(5.0);
    EXPECT_NEAR(p.Time(), 0.5, 1e-9);
    AudioSystem::SetApplicationPaused(false);
    Run(0.4);
    EXPECT_TRUE(p.IsPlaying());
    EXPECT_NEAR(p.Time(), 0.9, 1e-9);
}

// The mixer backend on SDL's dummy driver: the same clock decides playing, and the mixer takes
// the clip, pause and stop calls without complaint.
TEST_F(PlaybackTest, MixerBackendKeepsTheSameTiming) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ScopedLogCapture log;
    ASSERT_TRUE(AudioSystem::OpenDevice());
    EXPECT_EQ(AudioSystem::Backend().Name(), "sdl-mixer");
    {
        AudioPlayback p;
        p.SetClip(clip_);
        p.Play();
        Run(0.5);
        p.Pause();
        p.UnPause();
        EXPECT_TRUE(p.IsPlaying());
        auto stream = AudioSystem::OpenStream(44100, 2);
        const float frames[4] = {0.1f, 0.1f, 0.2f, 0.2f};
        stream->Push(frames, 2);
        stream->Close();
        Run(0.55);
        EXPECT_FALSE(p.IsPlaying());
    }
    EXPECT_EQ(log.Count(LogType::Error), 0u);
    AudioSystem::UseBackend(std::make_unique<SilentAudioBackend>());
}

TEST(AudioStream, ResamplesAndMixesWithVolume) {
    AudioStream stream(24000, 1);
    const float in[4] = {0.0f, 1.0f, 0.0f, -1.0f};
    stream.Push(in, 4);
    stream.SetVolume(0.5f);
    std::vector<float> out(2 * 8, 0.0f);
    const std::size_t written = stream.MixInto(out.data(), 8, 48000, 2);
    EXPECT_EQ(written, 8u);  // 4 frames at half the rate: two output frames per input frame
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.25f);  // halfway between 0 and 1, at volume 0.5
    EXPECT_FLOAT_EQ(out[3], 0.25f);  // mono spreads to both channels
    EXPECT_FLOAT_EQ(out[4], 0.5f);
    stream.SetPaused(true);
    EXPECT_EQ(stream.MixInto(out.data(), 8, 48000, 2), 0u);
}

}  // namespace
}  // namespace engine
