#pragma once
// A queue of sound a player produces as it decodes (a video's audio track), played by the active
// backend. Thread-safe: a decoder thread pushes, the mixer thread pulls.
#include <cstddef>
#include <deque>
#include <mutex>

namespace engine {

class AudioStream {
  public:
    // `frequency` and `channels` describe the pushed frames (interleaved float, -1..1).
    AudioStream(int frequency, int channels);

    // Appends `frames` frames (frames * channels floats). Ignored once closed.
    void Push(const float* interleaved, std::size_t frames);
    // Drops everything queued (a seek or a stop).
    void Clear();
    // Frames waiting to be played.
    std::size_t QueuedFrames() const;
    // Volume 0..1 applied while mixing.
    void SetVolume(float volume);
    float Volume() const;
    // A paused stream keeps its queue and mixes nothing.
    void SetPaused(bool paused);
    bool Paused() const;
    // Drops the queue and refuses further pushes; the backend lets go of it.
    void Close();
    bool Closed() const;

    int frequency() const { return frequency_; }
    int channels() const { return channels_; }

    // Adds up to `frames` frames to `out`, converted to `outFrequency` and `outChannels` and
    // scaled by the volume; returns the frames written. Called by the mixer.
    std::size_t MixInto(float* out, std::size_t frames, int outFrequency, int outChannels);

  private:
    const int frequency_;
    const int channels_;
    mutable std::mutex mutex_;
    std::deque<float> queue_;
    double position_ = 0.0;  // fractional read position in frames, for resampling
    float volume_ = 1.0f;
    bool paused_ = false;
    bool closed_ = false;
};

}  // namespace engine
