#pragma once
// The generated test clips (tools/media) and small helpers shared by the video tests.
#include <cstdint>
#include <string>

#include "platform/video/video_frame.h"

namespace platform::video::testing {

// Folder of the generated clips: short.mp4, short_audio.mp4, other.mp4, stream.h264, ...
inline std::string MediaDir() {
    return std::string(KORVEL_BINARY_DIR) + "/media/test";
}
inline std::string Clip(const std::string& name) {
    return MediaDir() + "/" + name;
}

// FNV-1a of a frame's pixels: tells frames apart cheaply.
inline std::uint64_t PixelHash(const VideoFrame& frame) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : frame.rgba) h = (h ^ b) * 1099511628211ull;
    return h;
}

}  // namespace platform::video::testing
