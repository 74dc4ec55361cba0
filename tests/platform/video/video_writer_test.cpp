// The MP4 writer: what it writes probes as one H.264 (or MPEG-4) stream of the given size and rate
// and decodes back to the same pictures in the same order; bad sizes, rates and paths are refused
// with a reason and leave no half-open writer behind.
#include "platform/video/video_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/video/media_decoder.h"
#include "platform/video/media_info.h"
#include "platform/video/video_frame.h"

namespace {

namespace fs = std::filesystem;
using platform::video::VideoWriter;

// Both sizes are even, as the writer demands, and a row of packed RGB is 96 * 3 = 288 bytes, the
// stride passed to Write.
constexpr int kW = 96, kH = 64;
// One flat colour a frame, far apart so that a swapped or dropped frame shows.
constexpr std::array<std::array<int, 3>, 4> kColours{
    {{200, 30, 40}, {20, 180, 60}, {40, 50, 210}, {230, 220, 200}}};

// The process id keeps test processes that run at the same time from writing to each other's
// files.
fs::path Temp(const std::string& name) {
    return fs::temp_directory_path() / ("korvel_video_" + std::to_string(::getpid()) + "_" + name);
}

std::vector<std::uint8_t> Flat(const std::array<int, 3>& rgb) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kW) * kH * 3);
    // Bytes run R, G, B without padding between rows, so i % 3 picks the channel across the whole
    // buffer.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(rgb[i % 3]);
    return pixels;
}

TEST(VideoWriter, WritesAnMp4ThatDecodesBackFrameByFrame) {
    const fs::path file = Temp("run.mp4");
    // Four colours of 8 frames give 32 frames, and n / 8 leads back from a decoded frame to its
    // colour.
    const int perColour = 8;
    {
        VideoWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(file.string(), kW, kH, 30.0, error)) << error;
        for (const auto& colour : kColours) {
            const auto pixels = Flat(colour);
            for (int i = 0; i < perColour; ++i)
                ASSERT_TRUE(writer.Write(pixels.data(), kW * 3, error)) << error;
        }
        EXPECT_EQ(writer.frames(), perColour * int(kColours.size()));
        // The file is probed only after Close, since an MP4 can be read once its index has been
        // written.
        ASSERT_TRUE(writer.Close(error)) << error;
        EXPECT_FALSE(writer.isOpen());

        platform::video::MediaInfo info;
        ASSERT_TRUE(platform::video::ProbeMedia(file.string(), info, error)) << error;
        ASSERT_EQ(info.streams.size(), 1u);
        // The codec depends on the encoder the writer ended up with, so both outcomes are accepted
        // as long as file and writer agree.
        EXPECT_EQ(info.streams[0].codec, writer.encoder() == "mpeg4" ? "mpeg4" : "h264");
        EXPECT_EQ(info.width, kW);
        EXPECT_EQ(info.height, kH);
        EXPECT_NEAR(info.frameRate, 30.0, 0.01);
        // 32 frames at 30 a second last about 1.067 s.
        EXPECT_NEAR(info.durationSeconds, perColour * kColours.size() / 30.0, 0.05);
    }
    std::string error;
    platform::video::DecoderOptions options;
    options.decodeAudio = false;
    auto decoder = platform::video::MediaDecoder::Open(file.string(), options, error);
    ASSERT_TRUE(decoder) << error;
    platform::video::VideoFrame frame;
    int n = 0;
    // The loop ends on an error just as on the end of the file; the frame count after it tells the
    // two apart and prints the error.
    while (decoder->Next(frame, error) == platform::video::MediaDecoder::Result::Frame) {
        // Stops the test before a surplus frame could index past the four colours.
        ASSERT_LT(n, perColour * int(kColours.size()));
        const auto& want = kColours[std::size_t(n / perColour)];
        const std::uint8_t* p = frame.Pixel(kW / 2, kH / 2);
        // Lossy coding and the conversion between RGB and YUV shift values slightly, so 8 levels
        // are allowed, far less than the gap between neighbouring colours.
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(int(p[c]) - want[c]), 8) << "frame " << n << " channel " << c;
        EXPECT_NEAR(frame.time, n / 30.0, 1e-3);
        ++n;
    }
    EXPECT_EQ(n, perColour * int(kColours.size())) << error;
    fs::remove(file);
}

TEST(VideoWriter, RefusesBadSizesRatesAndPaths) {
    struct Case {
        const char* name;
        std::string path;
        int width, height;
        double fps;
        const char* reason;
    };
    // A writable path, so in the cases that use it only the bad size or rate can be the cause of
    // the refusal.
    const std::string ok = Temp("bad.mp4").string();
    const Case cases[] = {
        {"odd width", ok, 95, 64, 30, "even width"},
        {"zero height", ok, 96, 0, 30, "even width"},
        {"no frame rate", ok, 96, 64, 0, "frame rate"},
        {"rate not a number", ok, 96, 64, std::nan(""), "frame rate"},
        {"folder missing", "/nonexistent-folder/run.mp4", 96, 64, 30,
         "/nonexistent-folder/run.mp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoWriter writer;
        std::string error;
        EXPECT_FALSE(writer.Open(c.path, c.width, c.height, c.fps, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(writer.isOpen());
        const auto pixels = Flat(kColours[0]);
        // The buffer and stride are valid; the write must fail only because nothing is open.
        EXPECT_FALSE(writer.Write(pixels.data(), kW * 3, error));
        EXPECT_TRUE(writer.Close(error));  // nothing open: nothing to finish
    }
    // Refusing a size or rate must not leave an empty file behind.
    EXPECT_FALSE(fs::exists(ok));
}

}  // namespace
