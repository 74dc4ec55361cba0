/*
 * Turns RGB pictures into an MP4 file, one encoded picture at a time. Open builds the whole chain
 * (container, encoder, stream, file, header, then the frame, packet and colour converter), and any
 * failure there tears it down again. Write converts a picture into the shared frame_, stamps it
 * with its number and hands it to the encoder. Drain moves whatever packets are ready into the
 * file. Close flushes the encoder, writes the trailer and releases everything. A non-null format_
 * is what marks the writer as open.
 */
#include "platform/video/video_writer.h"

#include <cmath>
#include <numeric>

#include "platform/video/ffmpeg_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}
#include "platform/ffmpeg/calls.h"

namespace platform::video {
namespace {

// The frame rate as a fraction of whole numbers (to a thousandth of a picture a second), which
// MPEG-4 part 2 needs below 65536 in both terms.
AVRational FrameRate(double fps) {
    // 29.97 gives 29970/1000, whose common divisor 10 leaves 2997/100; 25 gives 25000/1000, which
    // becomes 25/1.
    const long long num = std::llround(fps * 1000), den = 1000;
    const long long g = std::gcd(num, den);
    return AVRational{static_cast<int>(num / g), static_cast<int>(den / g)};
}

// An encoder opened for the stream, or nullptr: H.264 first, then MPEG-4 part 2.
AVCodecContext* OpenEncoder(int width, int height, AVRational rate, bool globalHeader,
                            std::string& name) {
    const AVCodec* candidates[] = {avcodec_find_encoder_by_name("libx264"),
                                   avcodec_find_encoder_by_name("libopenh264"),
                                   avcodec_find_encoder(AV_CODEC_ID_MPEG4)};
    // The first encoder that opens wins. One that FFmpeg lacks is null and skipped, and one that
    // fails to open is freed before the next is tried.
    for (const AVCodec* codec : candidates) {
        if (!codec) continue;
        AVCodecContext* ctx = avcodec_alloc_context3(codec);
        if (!ctx) continue;
        ctx->width = width;
        ctx->height = height;
        ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        ctx->framerate = rate;
        // One tick per picture, so a picture's number can serve as its timestamp.
        ctx->time_base = AVRational{rate.den, rate.num};
        // A key frame at least about every two seconds: 2997/100 gives 59 pictures. At 0.01
        // pictures a second the division gives 0, which the lower bound raises to 1.
        ctx->gop_size = std::max(1, static_cast<int>(2 * rate.num / rate.den));
        ctx->thread_count = 4;  // a few threads: the renderer and tracker need the others
        // MP4 keeps the codec headers once in the container. The flag must be set before
        // avcodec_open2, which then fills the extradata that Open copies to the stream.
        if (globalHeader) ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        if (codec->id == AV_CODEC_ID_H264) {
            av_dict_set(&options, "preset", "veryfast", 0);
            av_dict_set(&options, "crf", "20", 0);  // libx264's quality scale
            ctx->bit_rate = 0;
            // The crf option belongs to libx264, so OpenH264 is steered by a bit rate of 4 Mbit/s
            // instead.
            if (std::string(codec->name) == "libopenh264") ctx->bit_rate = 4'000'000;
        } else {
            // A fixed quantiser: the default bit rate blurs screen text.
            ctx->flags |= AV_CODEC_FLAG_QSCALE;
            // global_quality is in lambda units; the factor converts quantiser 3, near the fine
            // end of MPEG-4's 1 to 31.
            ctx->global_quality = FF_QP2LAMBDA * 3;
        }
        const int rc = avcodec_open2(ctx, codec, &options);
        // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed on
        // success and failure alike.
        av_dict_free(&options);
        if (rc >= 0) {
            name = codec->name;
            return ctx;
        }
        avcodec_free_context(&ctx);
    }
    return nullptr;
}

}  // namespace

VideoWriter::~VideoWriter() {
    std::string ignored;
    Close(ignored);
}

bool VideoWriter::Open(const std::string& path, int width, int height, double fps,
                       std::string& error) {
    // A file still open is finished first. Its error is then cleared, so that `error` speaks only
    // of the new file.
    Close(error);
    error.clear();
    // 4:2:0 stores one chroma sample for each 2x2 block of pixels, hence the even sizes.
    if (width < 2 || height < 2 || width % 2 || height % 2) {
        error = "a video needs an even width and height, got " + std::to_string(width) + "x" +
                std::to_string(height);
        return false;
    }
    // The limits keep the fraction usable: 0.01 becomes 1/100 and 1000 becomes 1000/1, while a
    // rate under 0.0005 would round to a numerator of 0.
    if (!std::isfinite(fps) || fps < 0.01 || fps > 1000) {
        error = "a video needs a frame rate between 0.01 and 1000 pictures a second";
        return false;
    }
    if (!ffmpeg::Load(error)) return false;
    detail::InstallFfmpegLog();
    // Every failure from here on goes through this, because Release also resets format_ and so
    // leaves the writer closed. An rc of 0 adds no FFmpeg text.
    const auto fail = [&](const std::string& what, int rc) {
        error = path + ": " + what + (rc < 0 ? ": " + detail::AvErrorText(rc) : std::string());
        Release();
        return false;
    };
    int rc = avformat_alloc_output_context2(&format_, nullptr, "mp4", nullptr);
    if (rc < 0 || !format_) return fail("no MP4 writer", rc);
    const AVRational rate = FrameRate(fps);
    codec_ = OpenEncoder(width, height, rate, (format_->oformat->flags & AVFMT_GLOBALHEADER) != 0,
                         encoder_);
    if (!codec_) return fail("no H.264 or MPEG-4 encoder can be opened", 0);
    stream_ = avformat_new_stream(format_, nullptr);
    if (!stream_) return fail("the video stream cannot be made", 0);
    rc = avcodec_parameters_from_context(stream_->codecpar, codec_);
    if (rc < 0) return fail("the video stream cannot be described", rc);
    stream_->time_base = codec_->time_base;
    stream_->avg_frame_rate = rate;
    // "file:" keeps any name a plain local file (no other protocol, whatever it starts with).
    rc = avio_open(&format_->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return fail("cannot be created", rc);
    rc = avformat_write_header(format_, nullptr);
    if (rc < 0) return fail("the MP4 header cannot be written", rc);
    // From here Close owes the file a trailer; without a header it must not write one.
    headerWritten_ = true;
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!frame_ || !packet_) return fail("out of memory", 0);
    frame_->format = AV_PIX_FMT_YUV420P;
    frame_->width = width;
    frame_->height = height;
    // Format and size must be set before this call, which works out the planes from them.
    rc = av_frame_get_buffer(frame_, 0);
    if (rc < 0) return fail("out of memory", rc);
    scale_ = sws_getCachedContext(nullptr, width, height, AV_PIX_FMT_RGB24, width, height,
                                  AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scale_) return fail("no RGB to YUV conversion", 0);
    width_ = width;
    height_ = height;
    frames_ = 0;
    return true;
}

bool VideoWriter::Write(const std::uint8_t* rgb, int stride, std::string& error) {
    if (!format_) {
        error = "the video is not open";
        return false;
    }
    if (!rgb || stride < width_ * 3) {
        error = "a video picture needs " + std::to_string(width_ * 3) + " bytes a row";
        return false;
    }
    // The encoder may still hold a reference to the last picture's buffer. This gives the frame a
    // buffer of its own, so the conversion cannot overwrite a picture waiting to be encoded.
    int rc = av_frame_make_writable(frame_);
    if (rc < 0) {
        error = "video picture: " + detail::AvErrorText(rc);
        return false;
    }
    const std::uint8_t* const planes[1] = {rgb};
    const int strides[1] = {stride};
    sws_scale(scale_, planes, strides, 0, height_, frame_->data, frame_->linesize);
    frame_->pts = frames_;
    rc = avcodec_send_frame(codec_, frame_);
    if (rc < 0) {
        error = "video encoder: " + detail::AvErrorText(rc);
        return false;
    }
    // Counted only once the encoder has accepted the picture, so a refused one leaves no gap in
    // the timestamps.
    ++frames_;
    return Drain(false, error);
}

bool VideoWriter::Drain(bool flush, std::string& error) {
    // A null frame tells the encoder that no more pictures come. It accepts none afterwards, so
    // only Close asks for a flush.
    if (flush) avcodec_send_frame(codec_, nullptr);
    for (;;) {
        const int rc = avcodec_receive_packet(codec_, packet_);
        // EAGAIN means that the encoder wants more pictures first, which is normal after a Write;
        // EOF ends a flush.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) {
            error = "video encoder: " + detail::AvErrorText(rc);
            return false;
        }
        // avformat_write_header may have changed the stream's time base, so the encoder's ticks
        // are converted for each packet.
        av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        const int wrc = av_interleaved_write_frame(format_, packet_);  // takes the packet's data
        if (wrc < 0) {
            error = "video file: " + detail::AvErrorText(wrc);
            return false;
        }
    }
}

bool VideoWriter::Close(std::string& error) {
    if (!format_) return true;
    bool ok = true;
    if (headerWritten_ && codec_ && packet_) {
        ok = Drain(true, error);
        // Written even when the drain failed, and before Release closes the file. The earlier
        // error is the one kept.
        const int rc = av_write_trailer(format_);
        if (ok && rc < 0) {
            error = "video file: " + detail::AvErrorText(rc);
            ok = false;
        }
    }
    Release();
    return ok;
}

// Copes with a half-built chain, since Open calls it after a failure at any step. The file is
// closed before its context is freed, and the stream goes with that context, so stream_ is only
// reset.
void VideoWriter::Release() {
    if (format_) {
        if (format_->pb) avio_closep(&format_->pb);
        avformat_free_context(format_);
        format_ = nullptr;
    }
    if (codec_) avcodec_free_context(&codec_);
    if (frame_) av_frame_free(&frame_);
    if (packet_) av_packet_free(&packet_);
    if (scale_) sws_freeContext(scale_);
    scale_ = nullptr;
    stream_ = nullptr;
    headerWritten_ = false;
}

}  // namespace platform::video
