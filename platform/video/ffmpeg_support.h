#pragma once
// Small helpers shared by the FFmpeg-facing files of the player (internal to platform/video).
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace platform::video {
struct MediaInfo;
}

namespace platform::video::detail {

// FFmpeg's text for an error code, e.g. "No such file or directory".
std::string AvErrorText(int code);

// Sends FFmpeg's own messages (errors and worse) to the engine log as warnings; once per process.
void InstallFfmpegLog();

// Opens `path` for reading as a plain local file only (no network or other protocols, whatever the
// path or a playlist inside it says) and reads its stream parameters. Returns 0 or an FFmpeg error.
int OpenLocalInput(const std::string& path, AVFormatContext** out);

// Fills `info` from an opened container.
void DescribeInput(const AVFormatContext* ctx, const std::string& path, MediaInfo& info);

}  // namespace platform::video::detail
