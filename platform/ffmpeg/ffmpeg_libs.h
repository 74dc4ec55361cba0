#pragma once
// FFmpeg's libraries, loaded the first time something decodes or probes media rather than when
// the executable starts: FFmpeg as distributions build it links some two hundred libraries,
// which every start of the executable (`korvel version` included) would otherwise load and bind.
// Code that calls FFmpeg includes "platform/ffmpeg/calls.h" after FFmpeg's own headers and calls
// the functions by their usual names, after a successful Load().
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform::ffmpeg {

// Every FFmpeg function the project calls (inline functions of the headers excepted): decoding
// and probing for the player and the tracker's video input, encoding and muxing for recordings.
#define KORVEL_FFMPEG_FUNCTIONS(X)     \
    X(av_channel_layout_default)       \
    X(av_dict_free)                    \
    X(av_dict_set)                     \
    X(av_find_best_stream)             \
    X(av_find_input_format)            \
    X(av_frame_alloc)                  \
    X(av_frame_free)                   \
    X(av_frame_get_buffer)             \
    X(av_frame_make_writable)          \
    X(av_frame_move_ref)               \
    X(av_frame_unref)                  \
    X(av_interleaved_write_frame)      \
    X(av_log_format_line2)             \
    X(av_log_set_callback)             \
    X(av_packet_alloc)                 \
    X(av_packet_free)                  \
    X(av_packet_rescale_ts)            \
    X(av_packet_unref)                 \
    X(av_read_frame)                   \
    X(av_rescale_q)                    \
    X(av_seek_frame)                   \
    X(av_strerror)                     \
    X(av_write_trailer)                \
    X(avcodec_alloc_context3)          \
    X(avcodec_find_decoder)            \
    X(avcodec_find_encoder)            \
    X(avcodec_find_encoder_by_name)    \
    X(avcodec_flush_buffers)           \
    X(avcodec_free_context)            \
    X(avcodec_get_name)                \
    X(avcodec_open2)                   \
    X(avcodec_parameters_from_context) \
    X(avcodec_parameters_to_context)   \
    X(avcodec_receive_frame)           \
    X(avcodec_receive_packet)          \
    X(avcodec_send_frame)              \
    X(avcodec_send_packet)             \
    X(avformat_alloc_context)          \
    X(avformat_alloc_output_context2)  \
    X(avformat_close_input)            \
    X(avformat_find_stream_info)       \
    X(avformat_free_context)           \
    X(avformat_new_stream)             \
    X(avformat_open_input)             \
    X(avformat_seek_file)              \
    X(avformat_write_header)           \
    X(avio_closep)                     \
    X(avio_open)                       \
    X(swr_alloc_set_opts2)             \
    X(swr_convert)                     \
    X(swr_free)                        \
    X(swr_get_out_samples)             \
    X(swr_init)                        \
    X(sws_freeContext)                 \
    X(sws_getCachedContext)            \
    X(sws_scale)

struct Functions {
#define KORVEL_FFMPEG_MEMBER(name) decltype(&::name) name = nullptr;
    KORVEL_FFMPEG_FUNCTIONS(KORVEL_FFMPEG_MEMBER)
#undef KORVEL_FFMPEG_MEMBER
};

// Loads the libraries and binds every function, once per process (later calls give the first
// answer). False with `error` set when a library or a function is missing.
bool Load(std::string& error);

// Starts that load on a background thread and returns at once: loading and binding the
// libraries takes tens of milliseconds, which then overlap whatever the caller does until its
// first Load(), which waits for the background load instead of starting its own. Call it as
// soon as media is known to be wanted; later calls do nothing.
void LoadInBackground();

// Returns once a background load that was started has ended (at once when none was). Call it
// before the process ends: an exit while the loader is still starting FFmpeg's libraries would
// tear down libraries their start-up code is using.
void WaitForBackgroundLoad();

// The bound functions. Calling one before a successful Load() is a programming error: the
// process stops with a message naming it.
const Functions& Bound();

}  // namespace platform::ffmpeg
