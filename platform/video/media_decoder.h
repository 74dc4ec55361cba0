#pragma once
// Demuxes and decodes one media file with FFmpeg: video frames converted to RGBA in presentation
// order, and (optionally) the audio track converted to interleaved float samples for an
// AudioOutput. Not thread-safe: one thread drives a decoder at a time.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/video/media_info.h"
#include "platform/video/video_frame.h"

namespace platform::video {

class AudioOutput;

struct DecoderOptions {
    bool decodeAudio = true;  // decode the audio track (if any) for the AudioOutput
    int threads = 0;          // decoding threads; 0: by picture size (1 to 4)
};

class MediaDecoder {
  public:
    enum class Result { Frame, EndOfStream, Error };

    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // Opens `path` and its video decoder. Null on failure, with FFmpeg's reason (or "no video
    // stream") in `reason`.
    static std::unique_ptr<MediaDecoder> Open(const std::string& path,
                                              const DecoderOptions& options, std::string& reason);

    const MediaInfo& Info() const;

    // Decodes the next video frame into `frame` (its buffer is reused). Audio packets met on the
    // way go to the audio output. A damaged packet is skipped; a read error ends the stream.
    Result Next(VideoFrame& frame, std::string& reason);

    // Repositions so that the next frame returned by Next is the one on screen at `seconds`
    // (the first frame for a time at or before the start).
    bool Seek(double seconds, std::string& reason);

    // Decodes the single frame on screen at stream timestamp `timestamp` (the last frame when the
    // time is past the end). Used for playing backwards, one frame at a time.
    Result DecodeAt(std::int64_t timestamp, VideoFrame& frame, std::string& reason);

    // Seconds on the media's time line to the stream's own units and back.
    std::int64_t ToTimestamp(double seconds) const;
    double ToSeconds(std::int64_t timestamp) const;

    // Where decoded sound goes (null: the audio track is skipped). Set before decoding starts.
    void SetAudioOutput(AudioOutput* output);
    // Skips the audio track without decoding it (playing backwards or at another rate).
    void SetAudioEnabled(bool enabled);

  private:
    MediaDecoder();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::video
