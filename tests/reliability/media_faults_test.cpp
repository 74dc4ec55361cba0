// Media reads under failing packet reads: each read of a clip's decoding fails in turn. The
// decoder logs the early end once and stops cleanly, and the next decoder of the same file decodes
// it whole.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "platform/video/media_decoder.h"
#include "tests/platform/video/media_test_support.h"
#include "tests/reliability/fault_loop.h"

namespace {

using platform::video::MediaDecoder;

int DecodeAll(const std::string& path, bool& error) {
    std::string reason;
    auto decoder = MediaDecoder::Open(path, {}, reason);
    if (!decoder) return -1;
    platform::video::VideoFrame frame;
    int frames = 0;
    for (;;) {
        const auto result = decoder->Next(frame, reason);
        if (result == MediaDecoder::Result::Frame)
            ++frames;
        else {
            error = result == MediaDecoder::Result::Error;
            return frames;
        }
    }
}

TEST(MediaFaults, AFailedReadEndsTheClipEarlyWithOneWarning) {
    const std::string clip = platform::video::testing::Clip("short.mp4");
    bool error = false;
    const int whole = DecodeAll(clip, error);
    ASSERT_GT(whole, 0);
    const int runs = reliability::ForEveryFault(
        engine::fault::Op::MediaRead, [&](const reliability::FaultRun& run) {
            engine::ScopedLogCapture log;
            bool failed = false;
            const int frames = DecodeAll(clip, failed);
            if (run.n == 0) return frames == whole;
            EXPECT_GE(frames, 0) << run.Name();
            EXPECT_LE(frames, whole) << run.Name();
            if (engine::fault::Injected(run.op) > 0 && frames < whole) {
                EXPECT_EQ(log.Count(engine::LogType::Warning, "ends early"), 1u) << run.Name();
            }
            engine::fault::Disarm();
            bool again = false;
            EXPECT_EQ(DecodeAll(clip, again), whole)
                << run.Name() << ": the next decoder reads it whole";
            return !::testing::Test::HasFailure();
        });
    EXPECT_GT(runs, 0);
}

}  // namespace
