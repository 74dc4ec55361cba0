#pragma once
// Sends the player's sound to the engine's audio layer as a stream (mixed by the active backend:
// the device in a window, drained silently headless), at the player's volume.
#include <memory>
#include <mutex>

#include "platform/video/audio_output.h"

namespace engine {
class AudioStream;
}

namespace platform::video {

class EngineAudioOutput : public AudioOutput {
  public:
    EngineAudioOutput() = default;
    ~EngineAudioOutput() override;

    void Configure(int sampleRate, int channels) override;
    void Push(const float* interleaved, int frames, double time) override;
    void Flush() override;
    void SetVolume(float volume) override;
    void SetPlaying(bool playing) override;

    // The stream in use (null before the first sound); for tests.
    std::shared_ptr<engine::AudioStream> stream() const;

  private:
    mutable std::mutex mutex_;  // Configure/Push run on the decoding thread, the rest on main
    std::shared_ptr<engine::AudioStream> stream_;
    float volume_ = 1.0f;
    bool playing_ = false;
};

}  // namespace platform::video
