/*
 * Checks that loading FFmpeg in the background can be waited for and doesn't hinder the end of the
 * process; each child process reports through its exit code.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ffmpeg/ffmpeg_libs.h"

namespace platform::ffmpeg {
namespace {

// Each case in a fresh process (re-executed), where FFmpeg is not loaded yet.
class FfmpegBackgroundLoad : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The second background call must do no harm. The child exits with 0 only if Load succeeded and
// both functions checked are bound.
TEST_F(FfmpegBackgroundLoad, LoadWaitsForItAndBindsEveryFunction) {
    EXPECT_EXIT(
        {
            LoadInBackground();
            LoadInBackground();
            std::string error;
            const bool loaded = Load(error);
            std::_Exit(loaded && Bound().av_read_frame && Bound().sws_scale ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Code 3 tells the wanted exit from a crash.
TEST_F(FfmpegBackgroundLoad, ProcessMayExitWhileItRuns) {
    EXPECT_EXIT(
        {
            LoadInBackground();
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace platform::ffmpeg
