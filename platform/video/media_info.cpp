/*
 * Turns what FFmpeg knows about a container into a plain MediaInfo, and prints that as text.
 * ProbeMedia opens the file, lets detail::DescribeInput copy out names, sizes and times, and
 * closes it again, so the result holds no FFmpeg pointers. FormatMediaInfo works from such a
 * result alone. A value the container lacks keeps its default (NaN, 0 or -1), and the text output
 * relies on those defaults to tell unknown from known.
 */
#include "platform/video/media_info.h"

#include <cmath>
#include <cstdio>

#include "platform/video/ffmpeg_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
}
#include "platform/ffmpeg/calls.h"

namespace platform::video {

const char* StreamKindName(StreamKind kind) {
    switch (kind) {
        case StreamKind::Video:
            return "video";
        case StreamKind::Audio:
            return "audio";
        case StreamKind::Subtitle:
            return "subtitle";
        case StreamKind::Data:
            return "data";
        // Leaves the switch for the shared return, which also catches a value outside the enum.
        case StreamKind::Other:
            break;
    }
    return "other";
}

namespace {

// Attachments and unknown types fall to Other, so each stream still gets an entry.
StreamKind KindOf(AVMediaType type) {
    switch (type) {
        case AVMEDIA_TYPE_VIDEO:
            return StreamKind::Video;
        case AVMEDIA_TYPE_AUDIO:
            return StreamKind::Audio;
        case AVMEDIA_TYPE_SUBTITLE:
            return StreamKind::Subtitle;
        case AVMEDIA_TYPE_DATA:
            return StreamKind::Data;
        default:
            return StreamKind::Other;
    }
}

// Prefers the average rate and falls back to r_frame_rate when the average is unset. Both parts
// must be positive, which also keeps av_q2d from dividing by zero; 0.0 means unknown. 30000/1001
// gives about 29.97.
double FrameRateOf(const AVStream* stream) {
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
    return (rate.num > 0 && rate.den > 0) ? av_q2d(rate) : 0.0;
}

}  // namespace

namespace detail {

// Fills `info` from an opened container (shared with the decoder).
void DescribeInput(const AVFormatContext* ctx, const std::string& path, MediaInfo& info) {
    // Starts from defaults so that nothing survives from an earlier file when the caller reuses
    // `info`.
    info = MediaInfo{};
    info.path = path;
    info.format = ctx->iformat ? ctx->iformat->name : "unknown";
    // A duration guessed from the bit rate is no duration at all: keep NaN then.
    if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0 &&
        ctx->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        // The container's duration counts in AV_TIME_BASE units, a million per second: 12500000
        // becomes 12.5 s.
        info.durationSeconds = static_cast<double>(ctx->duration) / AV_TIME_BASE;
    }
    info.videoStream = av_find_best_stream(const_cast<AVFormatContext*>(ctx), AVMEDIA_TYPE_VIDEO,
                                           -1, -1, nullptr, 0);
    // Passing the video stream as the related one makes FFmpeg prefer audio from the same program,
    // which matters in files that carry several.
    info.audioStream = av_find_best_stream(const_cast<AVFormatContext*>(ctx), AVMEDIA_TYPE_AUDIO,
                                           -1, info.videoStream, nullptr, 0);
    // A failed search returns a negative error code; it becomes -1, the one value that stands for
    // "no such stream".
    if (info.videoStream < 0) info.videoStream = -1;
    if (info.audioStream < 0) info.audioStream = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* stream = ctx->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        StreamInfo s;
        s.index = static_cast<int>(i);
        s.kind = KindOf(par->codec_type);
        const char* name = avcodec_get_name(par->codec_id);
        s.codec = name ? name : "unknown";
        if (s.kind == StreamKind::Video) {
            s.width = par->width;
            s.height = par->height;
            s.frameRate = FrameRateOf(stream);
        } else if (s.kind == StreamKind::Audio) {
            s.sampleRate = par->sample_rate;
            s.channels = par->ch_layout.nb_channels;
        }
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 &&
            ctx->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
            // Stream durations count in the stream's own time base, unlike the container's:
            // 1125000 at 1/90000 is 12.5 s.
            s.durationSeconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        }
        // The file's size and rate are those of the stream picked above, which need not be the
        // first video stream. With videoStream at -1 no index matches and they stay 0.
        if (s.index == info.videoStream) {
            info.width = s.width;
            info.height = s.height;
            info.frameRate = s.frameRate;
        }
        info.streams.push_back(std::move(s));
    }
}

}  // namespace detail

// Writes `info` only on success and `reason` only on failure; the other one is left as it was.
bool ProbeMedia(const std::string& path, MediaInfo& info, std::string& reason) {
    AVFormatContext* ctx = nullptr;
    const int rc = detail::OpenLocalInput(path, &ctx);
    if (rc < 0) {
        reason = detail::AvErrorText(rc);
        return false;
    }
    detail::DescribeInput(ctx, path, info);
    avformat_close_input(&ctx);
    return true;
}

std::string FormatMediaInfo(const MediaInfo& info) {
    // NaN and infinity print as "unknown" without a unit; snprintf cuts an extremely large value
    // to the buffer instead of overrunning it.
    auto number = [](double value, const char* unit) {
        if (!std::isfinite(value)) return std::string("unknown");
        char text[64];
        std::snprintf(text, sizeof text, "%.3f %s", value, unit);
        return std::string(text);
    };
    std::string out;
    out += "file: " + info.path + "\n";
    out += "format: " + info.format + "\n";
    out += "duration: " + number(info.durationSeconds, "s") + "\n";
    out += "size: " +
           (info.videoStream >= 0 ? std::to_string(info.width) + "x" + std::to_string(info.height)
                                  : std::string("none")) +
           "\n";
    out += "frame rate: " +
           (info.videoStream >= 0 && info.frameRate > 0 ? number(info.frameRate, "fps")
                                                        : std::string("unknown")) +
           "\n";
    out += "streams: " + std::to_string(info.streams.size()) + "\n";
    // Here unknown rates and durations are left out, where the lines above say "unknown". A full
    // video line reads "  #0 video h264 1920x1080 29.970 fps 12.500 s".
    for (const StreamInfo& s : info.streams) {
        out += "  #" + std::to_string(s.index) + " " + StreamKindName(s.kind) + " " + s.codec;
        if (s.kind == StreamKind::Video) {
            out += " " + std::to_string(s.width) + "x" + std::to_string(s.height);
            if (s.frameRate > 0) out += " " + number(s.frameRate, "fps");
        } else if (s.kind == StreamKind::Audio) {
            out += " " + std::to_string(s.sampleRate) + " Hz " + std::to_string(s.channels) + " ch";
        }
        if (std::isfinite(s.durationSeconds)) out += " " + number(s.durationSeconds, "s");
        out += "\n";
    }
    return out;
}

}  // namespace platform::video
