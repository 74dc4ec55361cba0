/*
 * Opens local media files through FFmpeg, loading the library and hooking its log first, and turns
 * its error codes and messages into readable text.
 */
#include "platform/video/ffmpeg_support.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "engine/core/log.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}
#include "platform/ffmpeg/calls.h"

namespace platform::video::detail {

std::string AvErrorText(int code) {
    std::string unavailable;
    // av_strerror belongs to the library too, so without it the load failure is returned and
    // `code` is ignored.
    if (!ffmpeg::Load(unavailable)) return unavailable;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) < 0) {
        std::snprintf(text, sizeof text, "FFmpeg error %d", code);
    }
    return text;
}

namespace {
void ForwardFfmpegLog(void* avcl, int level, const char* fmt, va_list args) {
    // Lower FFmpeg levels are more severe, so errors (16) pass and warnings (24) are dropped.
    if (level > AV_LOG_ERROR) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line2(avcl, level, fmt, args, line, sizeof line, &prefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) engine::Log::Warning("FFmpeg: " + text);
}
}  // namespace

void InstallFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(ForwardFfmpegLog); });
}

int OpenLocalInput(const std::string& path, AVFormatContext** out) {
    *out = nullptr;
    std::string unavailable;
    if (!ffmpeg::Load(unavailable)) return AVERROR(ENOSYS);  // AvErrorText names the library
    InstallFfmpegLog();
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // The "file:" prefix keeps a name such as "http:x" or "concat:a|b" a plain file name.
    const std::string url = "file:" + path;
    AVFormatContext* ctx = nullptr;
    int rc = avformat_open_input(&ctx, url.c_str(), nullptr, &options);
    // FFmpeg leaves options it didn't use in the dictionary, so it's freed whether or not the open
    // worked.
    av_dict_free(&options);
    if (rc < 0) return rc;
    rc = avformat_find_stream_info(ctx, nullptr);
    if (rc < 0) {
        // The caller gets no context on failure, so it's closed here; after success closing is the
        // caller's job.
        avformat_close_input(&ctx);
        return rc;
    }
    *out = ctx;
    return 0;
}

}  // namespace platform::video::detail
