#pragma once
// Writes RGB pictures to an MP4 file through FFmpeg (loaded on first use): H.264 when FFmpeg has
// an H.264 encoder (libx264 or OpenH264), else MPEG-4 part 2, in 4:2:0 so that any player shows it.
#include <cstdint>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

namespace platform::video {

class VideoWriter {
  public:
    VideoWriter() = default;
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;
    ~VideoWriter();  // finishes the file if Close() was not called

    // Creates `path` for pictures of width x height (both even, at least 2) at `fps` pictures a
    // second. False with `error` set when FFmpeg, an encoder or the file is not available.
    bool Open(const std::string& path, int width, int height, double fps, std::string& error);

    // One picture: packed 8-bit RGB rows, top row first, `stride` bytes apart.
    bool Write(const std::uint8_t* rgb, int stride, std::string& error);

    // Drains the encoder and writes the file's index; the file plays only after this.
    bool Close(std::string& error);

    bool isOpen() const { return format_ != nullptr; }
    int frames() const { return frames_; }
    // The encoder in use, e.g. "libx264" or "mpeg4".
    const std::string& encoder() const { return encoder_; }

  private:
    bool Drain(bool flush, std::string& error);
    void Release();

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* scale_ = nullptr;
    bool headerWritten_ = false;
    int width_ = 0, height_ = 0;
    int frames_ = 0;
    std::string encoder_;
};

}  // namespace platform::video
