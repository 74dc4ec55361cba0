#pragma once
// One decoded picture, as 8-bit RGBA rows from the top row down, with its place on the media's
// time line (seconds from the start of the stream).
#include <cstdint>
#include <vector>

namespace platform::video {

struct VideoFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, rows top to bottom, no padding
    double time = 0.0;               // presentation time in seconds from the stream's start
    double duration = 0.0;           // seconds the frame stays on screen
    std::int64_t timestamp = 0;      // presentation time in the stream's own units

    std::size_t stride() const { return static_cast<std::size_t>(width) * 4; }
    // Pixel (x, y) from the top-left corner, as RGBA bytes.
    const std::uint8_t* Pixel(int x, int y) const {
        return rgba.data() + static_cast<std::size_t>(y) * stride() +
               static_cast<std::size_t>(x) * 4;
    }
};

}  // namespace platform::video
