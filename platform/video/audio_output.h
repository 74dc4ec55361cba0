#pragma once
// Where the player's decoded sound goes. The decoder calls it on the decoding thread, in stream
// order; an implementation hands the samples to the device at the player's volume.
#include <atomic>

namespace platform::video {

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    // Called once per opened file before any samples: interleaved float samples at this layout.
    virtual void Configure(int sampleRate, int channels) = 0;
    // Samples starting at `time` seconds on the media's time line.
    virtual void Push(const float* interleaved, int frames, double time) = 0;
    // Drops every queued sample (seek, stop, close).
    virtual void Flush() = 0;
    // The player's volume, 0 to 1 (main thread).
    virtual void SetVolume(float volume) = 0;
    // Playback of queued samples runs or holds (main thread).
    virtual void SetPlaying(bool playing) = 0;
};

// Keeps the sound silent while consuming it at the player's pace: the media clock alone drives
// the picture, so nothing waits for a device.
class SilentAudioOutput : public AudioOutput {
  public:
    void Configure(int sampleRate, int channels) override {
        sampleRate_ = sampleRate;
        channels_ = channels;
    }
    void Push(const float*, int frames, double) override { framesSeen_.fetch_add(frames); }
    void Flush() override {}
    void SetVolume(float volume) override { volume_ = volume; }
    void SetPlaying(bool) override {}

    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    long long framesSeen() const { return framesSeen_.load(); }
    float volume() const { return volume_; }

  private:
    std::atomic<int> sampleRate_{0}, channels_{0};
    std::atomic<long long> framesSeen_{0};
    float volume_ = 1.0f;
};

}  // namespace platform::video
