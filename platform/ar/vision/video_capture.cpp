/*
 * Opens a video file or a webcam through FFmpeg and hands out its pictures as BGR images. Opening
 * closes what was open, loads FFmpeg and lets Start build the demuxer, decoder and buffers; each
 * read then moves packets through the decoder until one picture has been converted. One Impl owns
 * the handles, and its Close copes with a half-built state, so a failed open is cleaned up the
 * same way as a finished one. A webcam also gets a second descriptor, used for its controls.
 */
#include "platform/ar/vision/video_capture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <mutex>

#include "platform/ffmpeg/calls.h"

namespace platform::ar {
namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg's device inputs live in libavdevice, which links a great many libraries of its own
// (X11, sound servers, ...): it is loaded the first time a webcam is opened, never at start-up.
const AVInputFormat* V4l2Input(std::string& error) {
    static std::once_flag once;
    static bool registered = false;
    static std::string why;
    // Runs once per process, with other threads waiting for it. A failure is remembered too: later
    // calls return the same `why` without trying again.
    std::call_once(once, [] {
        // Borrows libavformat's major version, relying on both libraries carrying the same one: 60
        // gives libavdevice.so.60.
        const std::string name = "libavdevice.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR);
        void* lib = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            why = "FFmpeg's device library " + name + " is not installed";
            return;
        }
        using RegisterAll = void (*)();
        auto registerAll = reinterpret_cast<RegisterAll>(dlsym(lib, "avdevice_register_all"));
        if (!registerAll) {
            why = name + " has no avdevice_register_all";
            return;
        }
        // The library is never unloaded after this, because the registered inputs are code and
        // data inside it.
        registerAll();
        registered = true;
    });
    if (!registered) {
        error = why;
        return nullptr;
    }
    const AVInputFormat* format = av_find_input_format("video4linux2");
    if (!format) error = "FFmpeg has no video4linux2 input";
    return format;
}

}  // namespace

// `input` being non-null is what counts as open. The raw pointers are owned here and released only
// by Close.
struct VideoCapture::Impl {
    AVFormatContext* input = nullptr;
    AVCodecContext* decoder = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    // Set once the demuxer has no more to give, so that Read flushes the decoder a single time.
    bool draining = false;
    int controlFd = -1;  // the webcam's device node, for its controls

    ~Impl() { Close(); }

    void Close() {
        // Nothing opened means FFmpeg may not even be loaded: call it only for what exists.
        if (scaler) sws_freeContext(scaler);
        // sws_freeContext takes the pointer by value, while the calls below null theirs; without
        // this reset a second Close would free the scaler again.
        scaler = nullptr;
        if (frame) av_frame_free(&frame);
        if (packet) av_packet_free(&packet);
        if (decoder) avcodec_free_context(&decoder);
        if (input) avformat_close_input(&input);
        stream = -1;
        draining = false;
        if (controlFd >= 0) ::close(controlFd);
        controlFd = -1;
    }

    // On failure it may leave some handles allocated, so the caller must Close. FFmpeg replaces
    // `options` with the entries it did not use, so the caller still has to free the dictionary
    // whatever the result.
    bool Start(const char* url, const AVInputFormat* format, AVDictionary** options,
               std::string& error) {
        input = avformat_alloc_context();
        if (!input) {
            error = "out of memory";
            return false;
        }
        int rc = avformat_open_input(&input, url, format, options);
        if (rc < 0) {
            error = AvError(rc);  // avformat_open_input freed the context
            return false;
        }
        rc = avformat_find_stream_info(input, nullptr);
        if (rc < 0) {
            error = AvError(rc);
            return false;
        }
        const AVCodec* codec = nullptr;
        // The two -1 values leave the choice of stream to FFmpeg, which also returns a decoder for
        // it.
        stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (stream < 0 || !codec) {
            error = "no video stream";
            return false;
        }
        decoder = avcodec_alloc_context3(codec);
        frame = av_frame_alloc();
        packet = av_packet_alloc();
        if (!decoder || !frame || !packet) {
            error = "out of memory";
            return false;
        }
        // Copies what the container knows, such as picture size and codec extra data, which many
        // decoders need before they are opened.
        avcodec_parameters_to_context(decoder, input->streams[stream]->codecpar);
        rc = avcodec_open2(decoder, codec, nullptr);
        if (rc < 0) {
            error = AvError(rc);
            return false;
        }
        return true;
    }

    bool Convert(cv::Mat& bgr) {
        const int w = frame->width, h = frame->height;
        if (w <= 0 || h <= 0) return false;
        // Reuses the scaler while size and pixel format stay the same and replaces it when they
        // change mid-stream, so the result must be stored back. Source and target sizes are equal:
        // only the format is converted.
        scaler = sws_getCachedContext(scaler, w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                                      AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler) return false;
        // Keeps the existing buffer when size and type already match. A caller that reuses one Mat
        // therefore overwrites the previous picture, along with any shallow copy of it.
        bgr.create(h, w, CV_8UC3);
        uint8_t* planes[4] = {bgr.data, nullptr, nullptr, nullptr};
        int strides[4] = {static_cast<int>(bgr.step[0]), 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, h, planes, strides);
        return true;
    }

    // Asks the decoder for a picture before feeding it, since one packet may yield none or
    // several. A picture that cannot be converted is skipped and the loop goes on.
    bool Read(cv::Mat& bgr) {
        if (!input) return false;
        while (true) {
            const int got = avcodec_receive_frame(decoder, frame);
            if (got == 0) {
                const bool ok = Convert(bgr);
                av_frame_unref(frame);
                if (ok) return true;
                continue;
            }
            // Only EAGAIN, the decoder asking for more input, continues; the end of the stream and
            // real errors both stop here.
            if (got == AVERROR_EOF || (got != AVERROR(EAGAIN))) return false;
            if (draining) return false;
            // Any read failure, not just the end of a file, starts the flush. Later turns return
            // the buffered pictures until the decoder reports AVERROR_EOF.
            const int rc = av_read_frame(input, packet);
            if (rc < 0) {
                draining = true;  // the end: flush the frames still inside the decoder
                avcodec_send_packet(decoder, nullptr);
                continue;
            }
            if (packet->stream_index == stream) avcodec_send_packet(decoder, packet);
            // Needed for packets of other streams, such as audio, as well: each successful read
            // hands over a reference that would otherwise leak.
            av_packet_unref(packet);
        }
    }
};

VideoCapture::VideoCapture() : impl_(std::make_unique<Impl>()) {}
VideoCapture::~VideoCapture() = default;

bool VideoCapture::OpenFile(const std::string& path, std::string& error) {
    // Start overwrites the handles without freeing them, so the previous source has to go first.
    Close();
    if (!ffmpeg::Load(error)) return false;
    // A plain local file only: no network or other protocol, whatever the name says.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // With the prefix, a colon in the name is part of the path and not the end of a protocol name.
    // The null format lets FFmpeg probe the container.
    const bool ok = impl_->Start(("file:" + path).c_str(), nullptr, &options, error);
    av_dict_free(&options);
    if (!ok) Close();
    return ok;
}

bool VideoCapture::OpenWebcam(int device, std::string& error) {
    Close();
    if (!ffmpeg::Load(error)) return false;
    const AVInputFormat* format = V4l2Input(error);
    if (!format) return false;
    const std::string node = "/dev/video" + std::to_string(device);
    AVDictionary* options = nullptr;
    // A request only: Convert takes the size from each decoded frame, so a camera that settles on
    // another size still works.
    av_dict_set(&options, "video_size", "640x480", 0);
    const bool ok = impl_->Start(node.c_str(), format, &options, error);
    av_dict_free(&options);
    if (!ok) {
        Close();
        return false;
    }
    // Failing here does not fail the open: pictures still arrive, and SetAutofocus returns false.
    impl_->controlFd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    return true;
}

// Stays true after the last frame has been read, until Close or another open.
bool VideoCapture::IsOpen() const {
    return impl_->input != nullptr;
}

bool VideoCapture::Read(cv::Mat& bgr) {
    return impl_->Read(bgr);
}

bool VideoCapture::SetAutofocus(bool on) {
    // Files never set the descriptor, so they end here.
    if (impl_->controlFd < 0) return false;
    v4l2_control control{};
    control.id = V4L2_CID_FOCUS_AUTO;
    control.value = on ? 1 : 0;
    return ::ioctl(impl_->controlFd, VIDIOC_S_CTRL, &control) == 0;
}

void VideoCapture::Close() {
    impl_->Close();
}

}  // namespace platform::ar
