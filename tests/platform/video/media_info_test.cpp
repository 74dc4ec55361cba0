/*
 * Checks what is learned about a media file before it is played. ProbeMedia fills a MediaInfo or
 * gives a reason, and FormatMediaInfo turns the info into the text that the cases compare line by
 * line, using small clips from the test support.
 */
#include "platform/video/media_info.h"

#include <gtest/gtest.h>

#include <cmath>

#include "media_test_support.h"

namespace platform::video {
namespace {

using testing::Clip;

struct ProbeCase {
    const char* name;
    const char* file;
    const char* lines;  // lines the probe text must hold, '\n'-separated
};

class ProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTest, TellsDurationSizeRateAndStreams) {
    MediaInfo info;
    std::string reason;
    ASSERT_TRUE(ProbeMedia(Clip(GetParam().file), info, reason)) << reason;
    const std::string text = FormatMediaInfo(info);
    std::string expected = GetParam().lines;
    // Walks through the expected lines one at a time. At the last one end is npos, and substr then
    // takes the rest of the string.
    size_t start = 0;
    while (start < expected.size()) {
        const size_t end = expected.find('\n', start);
        const std::string line = expected.substr(start, end - start);
        // Each line may be found anywhere in the text, so a case lists only what matters to it,
        // and "#0 video mpeg4" matches the start of a longer line.
        EXPECT_NE(text.find(line), std::string::npos) << "missing \"" << line << "\" in\n" << text;
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clips, ProbeTest,
    ::testing::Values(
        ProbeCase{"VideoOnly", "short.mp4",
                  "duration: 1.000 s\nsize: 160x120\nframe rate: 25.000 fps\nstreams: 1\n"
                  "  #0 video h264 160x120 25.000 fps"},
        ProbeCase{"VideoAndSound", "short_audio.mp4",
                  "size: 160x120\nstreams: 2\n  #1 audio aac 44100 Hz 1 ch"},
        ProbeCase{"OtherCodec", "other.mp4", "size: 96x64\nframe rate: 10.000 fps\n#0 video mpeg4"},
        ProbeCase{"RawStreamHasNoDuration", "stream.h264", "duration: unknown\nsize: 160x120"},
        ProbeCase{"SoundOnly", "audio_only.m4a", "size: none\nframe rate: unknown\n#0 audio aac"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first file is absent and the second exists but holds no media, so two different reasons must
// come through in FFmpeg's own words.
TEST(ProbeMediaTest, RefusesMissingAndGarbageWithFfmpegsReason) {
    MediaInfo info;
    std::string reason;
    EXPECT_FALSE(ProbeMedia(Clip("no-such-clip.mp4"), info, reason));
    EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;
    EXPECT_FALSE(ProbeMedia(Clip("garbage.mp4"), info, reason));
    EXPECT_NE(reason.find("Invalid data"), std::string::npos) << reason;
}

TEST(ProbeMediaTest, NamesThatLookLikeProtocolsStayFileNames) {
    // "concat:" would make FFmpeg read the listed files; here it is only a (missing) file name.
    MediaInfo info;
    std::string reason;
    // The clip itself exists, so if the prefix were obeyed the probe would not fail with a missing
    // file.
    EXPECT_FALSE(ProbeMedia("concat:" + Clip("short.mp4") + "|" + Clip("short.mp4"), info, reason));
    EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;
}

}  // namespace
}  // namespace platform::video
