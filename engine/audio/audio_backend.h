#pragma once
// Where sound goes: the mixer of a window, or nowhere (headless). Timing never comes from the
// backend: AudioSystem's clock decides when a clip has ended, so both backends keep the same times.
#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/audio/audio_clip.h"

namespace engine {

class AudioStream;

// Identifies one playing clip inside a backend; 0 is "no voice".
using VoiceId = std::uint64_t;

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // Short name for logs ("silent", "sdl-mixer").
    virtual std::string_view Name() const = 0;
    // Starts `clip` from its beginning; 0 when it cannot be played (the caller stays silent).
    virtual VoiceId Start(const AudioClip& clip, bool loop, float volume) = 0;
    virtual void Pause(VoiceId voice) = 0;
    virtual void Resume(VoiceId voice) = 0;
    virtual void Stop(VoiceId voice) = 0;
    // Volume 0..1 of one voice.
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    // Pauses or resumes every voice and stream at once (the application's pause).
    virtual void PauseAll(bool paused) = 0;
    // Format streams are mixed in (interleaved float frames).
    virtual int OutputFrequency() const = 0;
    virtual int OutputChannels() const = 0;
    // Streams pushed by players (video sound); the backend pulls from them while it mixes.
    virtual void AddStream(std::shared_ptr<AudioStream> stream) = 0;
    virtual void RemoveStream(const AudioStream* stream) = 0;
};

// Plays nothing: voices are ids only and streams are drained as they are pushed.
// Supports: every call of AudioBackend; counts live voices for tests.
class SilentAudioBackend : public AudioBackend {
  public:
    std::string_view Name() const override { return "silent"; }
    VoiceId Start(const AudioClip& clip, bool loop, float volume) override;
    void Pause(VoiceId) override {}
    void Resume(VoiceId) override {}
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId, float) override {}
    void PauseAll(bool) override {}
    int OutputFrequency() const override { return 48000; }
    int OutputChannels() const override { return 2; }
    void AddStream(std::shared_ptr<AudioStream> stream) override;
    void RemoveStream(const AudioStream*) override {}
    // Voices started and not stopped (a clip that ended by the clock is stopped by its source).
    int LiveVoices() const { return live_; }

  private:
    VoiceId next_ = 1;
    int live_ = 0;
};

// Mixes through SDL2_mixer on the default (or SDL_AUDIODRIVER-chosen) device.
// Supports: WAV/OGG clips as chunks on up to 64 channels, per-voice volume, pause/resume,
// pausing everything, and float streams added in the post-mix step (resampled linearly).
// Opens the device; null (with a warning) when no device can be opened.
std::unique_ptr<AudioBackend> CreateSdlMixerBackend();

}  // namespace engine
