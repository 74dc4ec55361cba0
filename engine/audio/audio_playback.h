#pragma once
// One voice's transport, timed by AudioSystem's clock: play, pause, un-pause, stop, playing, time.
// The audio source component is a thin shell over it; players with a clip of their own may use it.
#include <memory>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"

namespace engine {

class AudioPlayback {
  public:
    AudioPlayback() = default;
    ~AudioPlayback();
    AudioPlayback(const AudioPlayback&) = delete;
    AudioPlayback& operator=(const AudioPlayback&) = delete;

    // Changing the clip stops what plays.
    void SetClip(std::shared_ptr<AudioClip> clip);
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    void SetVolume(float volume);  // clamped to 0..1
    float volume() const { return volume_; }
    void SetLoop(bool loop);
    bool loop() const { return loop_; }

    // Starts the clip from 0; a playing or paused voice restarts. Silent without a clip.
    void Play();
    // Holds the time; IsPlaying() turns false until UnPause().
    void Pause();
    // Resumes a paused voice where it was held; nothing otherwise.
    void UnPause();
    // Ends the voice; time back to 0.
    void Stop();
    // True from Play until Stop, Pause or (not looping) the clip's length has passed.
    bool IsPlaying();
    bool IsPaused() const { return state_ == State::Paused; }
    // Seconds into the clip (wrapped when looping); 0 when stopped.
    double Time();

  private:
    enum class State { Stopped, Playing, Paused };
    double Elapsed() const;
    void Refresh();  // ends a finished non-looping voice

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1.0f;
    bool loop_ = false;
    State state_ = State::Stopped;
    double startClock_ = 0.0;  // clock value at which time 0 was (moves on across pauses)
    double pausedAt_ = 0.0;    // elapsed time held while paused
    VoiceId voice_ = 0;
    AudioBackend* backend_ = nullptr;  // the backend that owns `voice_`
};

}  // namespace engine
