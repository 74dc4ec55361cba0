/*
 * Reads a container with FFmpeg and delivers RGBA pictures on demand, pushing the sound it meets
 * on the way to an AudioOutput. Open builds the codecs; Next and DecodeAt pull pictures through
 * Receive, which feeds packets to the video decoder until one comes out, and finish in Convert.
 * Seek and DecodeAt share SeekTo, which aims at or before the target and resets the decoding
 * state, so that decoding can run forward to the wanted frame. Timestamps are in the video
 * stream's time base, while seconds count from that stream's start. No lock is taken, so calls on
 * one decoder must not overlap.
 */
#include "platform/video/media_decoder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/fault.h"
#include "engine/core/log.h"
#include "engine/core/profiler.h"
#include "platform/video/audio_output.h"
#include "platform/video/ffmpeg_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include "platform/ffmpeg/calls.h"

namespace platform::video {

using detail::AvErrorText;

// Owns the FFmpeg objects of one file; `output` is only borrowed and is never freed here.
struct MediaDecoder::Impl {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* held = nullptr;
    AVFrame* sound = nullptr;

    MediaInfo info;
    int videoIndex = -1, audioIndex = -1;
    AVRational timeBase{1, 1};
    std::int64_t start = 0;       // first timestamp of the video stream
    std::int64_t frameTicks = 1;  // one frame interval, for frames without timestamps
    // Next drops frames that end at or before this timestamp, and unsets it at the first frame it
    // keeps.
    std::int64_t skipBefore = AV_NOPTS_VALUE;
    std::int64_t lastTimestamp = AV_NOPTS_VALUE;
    bool draining = false;
    bool warnedReadError = false;

    AudioOutput* output = nullptr;
    bool audioEnabled = true;
    bool audioConfigured = false;
    int outChannels = 0;
    std::vector<float> samples;

    ~Impl() {
        if (!format) return;  // nothing was opened (FFmpeg may not even be loaded)
        // The FFmpeg free calls accept null, so an Open that stopped halfway is cleaned up here as
        // well.
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_frame_free(&picture);
        av_frame_free(&held);
        av_frame_free(&sound);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
    }

    // Decoding threads when the options leave it open: one per 300,000 pixels, 1 to 4. FFmpeg's
    // own choice (a thread per core) costs a small clip more at open, in thread start-up and in
    // frame threading's delay before the first picture, than it ever saves.
    static int ThreadsFor(int width, int height) {
        // Widened before multiplying, so a large size can't overflow int. 640x360 has 230,400
        // pixels and gets 1 thread, 854x480 has 409,920 and gets 2, and 1280x720 has 921,600 and
        // gets 4.
        const long long pixels = static_cast<long long>(std::max(width, 0)) * std::max(height, 0);
        return static_cast<int>(std::clamp<long long>(pixels / 300000 + 1, 1, 4));
    }

    AVCodecContext* OpenCodec(int index, int threads, std::string& reason) {
        const AVCodecParameters* par = format->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec) {
            reason = std::string("no decoder for codec ") + avcodec_get_name(par->codec_id);
            return nullptr;
        }
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        if (!ctx) {
            reason = "out of memory";
            return nullptr;
        }
        int rc = avcodec_parameters_to_context(ctx, par);
        if (rc >= 0) {
            ctx->thread_count = threads > 0 ? threads : ThreadsFor(par->width, par->height);
            ctx->pkt_timebase = format->streams[index]->time_base;
            rc = avcodec_open2(ctx, codec, nullptr);
        }
        if (rc < 0) {
            reason = AvErrorText(rc);
            avcodec_free_context(&ctx);
            return nullptr;
        }
        return ctx;
    }

    // Pulls the next decoded picture in presentation order into `into`, with its timestamp and
    // duration in stream units.
    Result Receive(AVFrame* into, std::int64_t& timestamp, std::int64_t& duration,
                   std::string& reason) {
        // Each turn first asks for a finished picture and reads a packet just when the decoder
        // wants more input, because with reordered pictures several packets may go in before the
        // first picture comes out.
        for (;;) {
            int rc = avcodec_receive_frame(video, into);
            if (rc == 0) {
                timestamp = into->best_effort_timestamp;
                // Without a timestamp the frame follows the last one by one interval, or takes the
                // stream start if none came before: with start 0 and 512 ticks that gives 0, 512,
                // 1024.
                if (timestamp == AV_NOPTS_VALUE) {
                    timestamp =
                        lastTimestamp == AV_NOPTS_VALUE ? start : lastTimestamp + frameTicks;
                }
                duration = into->pkt_duration > 0 ? into->pkt_duration : frameTicks;
                lastTimestamp = timestamp;
                return Result::Frame;
            }
            if (rc == AVERROR_EOF) return Result::EndOfStream;
            if (rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA) {
                reason = AvErrorText(rc);
                return Result::Error;
            }
            if (rc == AVERROR_INVALIDDATA) continue;  // a damaged picture: go on with the next
            if (draining) return Result::EndOfStream;
            rc = engine::fault::Fail(engine::fault::Op::MediaRead) ? AVERROR(EIO)
                                                                   : av_read_frame(format, packet);
            if (rc < 0) {
                // A read error is handled like the end of the file: pictures already in the
                // decoder are still delivered, and the log gets one warning per decoder.
                if (rc != AVERROR_EOF && !warnedReadError) {
                    warnedReadError = true;
                    engine::Log::Warning("MediaDecoder: \"" + info.path +
                                         "\" ends early: " + AvErrorText(rc));
                }
                // A null packet makes the decoder give out the pictures it still holds back; it
                // takes no more input until SeekTo flushes it.
                avcodec_send_packet(video, nullptr);
                draining = true;
                continue;
            }
            if (packet->stream_index == videoIndex) {
                avcodec_send_packet(video, packet);  // a damaged packet is skipped
            } else if (packet->stream_index == audioIndex && audio && output && audioEnabled) {
                DecodeAudio();
            }
            av_packet_unref(packet);
        }
    }

    // Runs inside Receive, so sound is pushed as its packets come up between the video's. A
    // failure here loses sound but doesn't stop the picture.
    void DecodeAudio() {
        if (avcodec_send_packet(audio, packet) < 0) return;
        while (avcodec_receive_frame(audio, sound) == 0) {
            if (!audioConfigured) ConfigureAudio();
            if (!resampler) {
                av_frame_unref(sound);
                continue;
            }
            // An upper bound that includes samples the resampler still buffers; `frames` below is
            // the number really written.
            const int capacity = swr_get_out_samples(resampler, sound->nb_samples);
            samples.resize(static_cast<std::size_t>(std::max(capacity, 0)) * outChannels);
            auto* out = reinterpret_cast<std::uint8_t*>(samples.data());
            const int frames = swr_convert(resampler, &out, capacity,
                                           const_cast<const std::uint8_t**>(sound->extended_data),
                                           sound->nb_samples);
            if (frames > 0) {
                const AVStream* stream = format->streams[audioIndex];
                const std::int64_t ts = sound->best_effort_timestamp;
                // Subtracting the video's start puts sound on the picture's time line: timestamp
                // 48000 at 1/48000 is 1.0 s, and with a video start of 1800 at 1/90000 (0.02 s) it
                // is pushed at 0.98.
                const double time = ts == AV_NOPTS_VALUE
                                        ? 0.0
                                        : static_cast<double>(ts) * av_q2d(stream->time_base) -
                                              static_cast<double>(start) * av_q2d(timeBase);
                output->Push(samples.data(), frames, time);
            }
            av_frame_unref(sound);
        }
    }

    void ConfigureAudio() {
        // Set before anything can fail, so set-up is tried once per decoder; after a failure
        // DecodeAudio finds no resampler and drops each frame.
        audioConfigured = true;
        // Mono and stereo stay as they are, and more channels are mixed down to two; the sample
        // rate is kept.
        outChannels = std::min(sound->ch_layout.nb_channels, 2);
        if (outChannels <= 0) return;
        AVChannelLayout layout;
        av_channel_layout_default(&layout, outChannels);
        const int rc = swr_alloc_set_opts2(
            &resampler, &layout, AV_SAMPLE_FMT_FLT, sound->sample_rate, &sound->ch_layout,
            static_cast<AVSampleFormat>(sound->format), sound->sample_rate, 0, nullptr);
        if (rc < 0 || swr_init(resampler) < 0) {
            engine::Log::Warning("MediaDecoder: \"" + info.path + "\": sound cannot be converted");
            swr_free(&resampler);
            return;
        }
        output->Configure(sound->sample_rate, outChannels);
    }

    bool Convert(AVFrame* source, std::int64_t timestamp, std::int64_t duration, VideoFrame& frame,
                 std::string& reason) {
        const int w = source->width, h = source->height;
        // Reuses the scaler while size and format stay the same and replaces it when they change
        // mid-stream. Source and target sizes are equal, so just the pixel format is converted.
        scaler = sws_getCachedContext(scaler, w, h, static_cast<AVPixelFormat>(source->format), w,
                                      h, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) {
            reason = "cannot convert the picture format";
            return false;
        }
        frame.width = w;
        frame.height = h;
        frame.rgba.resize(static_cast<std::size_t>(w) * h * 4);
        std::uint8_t* planes[4] = {frame.rgba.data(), nullptr, nullptr, nullptr};
        int strides[4] = {w * 4, 0, 0, 0};
        sws_scale(scaler, source->data, source->linesize, 0, h, planes, strides);
        frame.timestamp = timestamp;
        frame.time = ToSeconds(timestamp);
        frame.duration = static_cast<double>(duration) * av_q2d(timeBase);
        return true;
    }

    double ToSeconds(std::int64_t ts) const {
        return static_cast<double>(ts - start) * av_q2d(timeBase);
    }

    // Looks for a keyframe at or before `target`, from which decoding can start. If that fails it
    // tries a range seek, and for a target no later than the stream start a rewind to byte 0.
    bool SeekTo(std::int64_t target, std::string& reason) {
        int rc = av_seek_frame(format, videoIndex, target, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) rc = avformat_seek_file(format, videoIndex, INT64_MIN, target, target, 0);
        if (rc < 0 && target <= start) {
            rc = avformat_seek_file(format, -1, INT64_MIN, 0, INT64_MAX, AVSEEK_FLAG_BYTE);
        }
        if (rc < 0) {
            reason = AvErrorText(rc);
            return false;
        }
        // Drops pictures and sound from the old position, and lets a drained decoder take packets
        // again. `skipBefore` is cleared below too, so Seek has to set it after this call.
        avcodec_flush_buffers(video);
        if (audio) avcodec_flush_buffers(audio);
        if (output) output->Flush();
        draining = false;
        lastTimestamp = AV_NOPTS_VALUE;
        skipBefore = AV_NOPTS_VALUE;
        return true;
    }
};

MediaDecoder::MediaDecoder() : impl_(std::make_unique<Impl>()) {}
MediaDecoder::~MediaDecoder() = default;

// A video stream is required, while sound is optional: if its codec can't be opened, the file
// plays silent after a warning. An early return destroys the partly built decoder.
std::unique_ptr<MediaDecoder> MediaDecoder::Open(const std::string& path,
                                                 const DecoderOptions& options,
                                                 std::string& reason) {
    engine::profile::Zone zone("media open", "decode");
    std::unique_ptr<MediaDecoder> decoder(new MediaDecoder());
    Impl& d = *decoder->impl_;
    const int rc = detail::OpenLocalInput(path, &d.format);
    if (rc < 0) {
        reason = AvErrorText(rc);
        return nullptr;
    }
    detail::DescribeInput(d.format, path, d.info);
    if (d.info.videoStream < 0) {
        reason = "no video stream";
        return nullptr;
    }
    d.videoIndex = d.info.videoStream;
    d.video = d.OpenCodec(d.videoIndex, options.threads, reason);
    if (!d.video) return nullptr;
    if (options.decodeAudio && d.info.audioStream >= 0) {
        std::string audioReason;
        d.audio = d.OpenCodec(d.info.audioStream, 1, audioReason);
        if (d.audio) {
            d.audioIndex = d.info.audioStream;
        } else {
            engine::Log::Warning("MediaDecoder: \"" + path + "\": sound skipped: " + audioReason);
        }
    }
    const AVStream* stream = d.format->streams[d.videoIndex];
    d.timeBase = stream->time_base;
    d.start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
        // At least 1, so that guessed timestamps advance. 25 frames a second in units of 1/12800 s
        // gives 512 ticks.
        d.frameTicks = std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(rate), d.timeBase));
    }
    d.packet = av_packet_alloc();
    d.picture = av_frame_alloc();
    d.held = av_frame_alloc();
    d.sound = av_frame_alloc();
    if (!d.packet || !d.picture || !d.held || !d.sound) {
        reason = "out of memory";
        return nullptr;
    }
    return decoder;
}

const MediaInfo& MediaDecoder::Info() const {
    return impl_->info;
}

MediaDecoder::Result MediaDecoder::Next(VideoFrame& frame, std::string& reason) {
    engine::profile::Zone zone("video decode", "decode");
    Impl& d = *impl_;
    for (;;) {
        std::int64_t ts = 0, duration = 0;
        const Result r = d.Receive(d.picture, ts, duration, reason);
        if (r != Result::Frame) return r;
        // After a seek to 1280 with 512 ticks a frame, the frame at 512 ends at 1024 and is
        // dropped, while the one at 1024 ends at 1536 and is kept.
        if (d.skipBefore != AV_NOPTS_VALUE && ts + duration <= d.skipBefore) {
            av_frame_unref(d.picture);
            continue;
        }
        d.skipBefore = AV_NOPTS_VALUE;
        const bool ok = d.Convert(d.picture, ts, duration, frame, reason);
        av_frame_unref(d.picture);
        return ok ? Result::Frame : Result::Error;
    }
}

bool MediaDecoder::Seek(double seconds, std::string& reason) {
    Impl& d = *impl_;
    const std::int64_t target = seconds > 0 ? ToTimestamp(seconds) : d.start;
    if (!d.SeekTo(target, reason)) return false;
    if (seconds > 0) d.skipBefore = target;  // frames that end by `target` are passed over
    return true;
}

// Finds the frame shown at `timestamp` by holding the newest candidate until one covers that time
// or the next lies beyond it. If the first frame decoded is already later, it is returned all the
// same; at the end of the file the last one held is the answer.
MediaDecoder::Result MediaDecoder::DecodeAt(std::int64_t timestamp, VideoFrame& frame,
                                            std::string& reason) {
    engine::profile::Zone zone("video decode", "decode");
    Impl& d = *impl_;
    if (!d.SeekTo(timestamp, reason)) return Result::Error;
    bool have = false;
    std::int64_t heldTs = 0, heldDuration = 0;
    for (;;) {
        std::int64_t ts = 0, duration = 0;
        const Result r = d.Receive(d.picture, ts, duration, reason);
        if (r == Result::Error) return r;
        if (r == Result::EndOfStream) break;
        if (have && ts > timestamp) {
            av_frame_unref(d.picture);
            break;
        }
        av_frame_unref(d.held);
        av_frame_move_ref(d.held, d.picture);
        heldTs = ts;
        heldDuration = duration;
        have = true;
        if (ts + duration > timestamp) break;  // this frame covers the wanted time
    }
    if (!have) return Result::EndOfStream;
    const bool ok = d.Convert(d.held, heldTs, heldDuration, frame, reason);
    av_frame_unref(d.held);
    return ok ? Result::Frame : Result::Error;
}

std::int64_t MediaDecoder::ToTimestamp(double seconds) const {
    const Impl& d = *impl_;
    // Rounds down, as a frame is shown from its timestamp onwards. The small addition absorbs
    // division error, so a quotient of 6.9999999999 counts as 7 and not 6.
    return d.start + static_cast<std::int64_t>(std::floor(seconds / av_q2d(d.timeBase) + 1e-6));
}

double MediaDecoder::ToSeconds(std::int64_t timestamp) const {
    return impl_->ToSeconds(timestamp);
}

// The output must stay alive while this decoder reads or seeks; with null, sound packets are
// skipped.
void MediaDecoder::SetAudioOutput(AudioOutput* output) {
    impl_->output = output;
}

void MediaDecoder::SetAudioEnabled(bool enabled) {
    impl_->audioEnabled = enabled;
}

}  // namespace platform::video
