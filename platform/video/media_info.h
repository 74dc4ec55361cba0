#pragma once
// What a media file holds, as read from its container: format, duration, picture size, frame rate
// and one entry per stream.
#include <limits>
#include <string>
#include <vector>

namespace platform::video {

enum class StreamKind { Video, Audio, Subtitle, Data, Other };

struct StreamInfo {
    int index = 0;
    StreamKind kind = StreamKind::Other;
    std::string codec;                 // codec name, "unknown" if none
    int width = 0, height = 0;         // video only
    double frameRate = 0.0;            // video only, frames per second
    int sampleRate = 0, channels = 0;  // audio only
    double durationSeconds = std::numeric_limits<double>::quiet_NaN();
};

struct MediaInfo {
    std::string path;
    std::string format;  // the container's short name
    double durationSeconds = std::numeric_limits<double>::quiet_NaN();  // NaN: the stream has none
    int width = 0, height = 0;                                          // of the first video stream
    double frameRate = 0.0;                                             // of the first video stream
    int videoStream = -1, audioStream = -1;  // indices of the streams played
    std::vector<StreamInfo> streams;
};

// "video", "audio", "subtitle", "data" or "other".
const char* StreamKindName(StreamKind kind);

// Reads the container of `path` (no decoding). On failure returns false and sets `reason` to
// FFmpeg's explanation.
bool ProbeMedia(const std::string& path, MediaInfo& info, std::string& reason);

// The probe as text: one "key: value" line each for file, format, duration, size and frame rate,
// then one line per stream.
std::string FormatMediaInfo(const MediaInfo& info);

}  // namespace platform::video
