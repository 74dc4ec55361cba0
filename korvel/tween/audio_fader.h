#pragma once
// AudioFader: fades the volume of the audio source on its object. It keeps a fade level between
// fades; a fade's time is kTransitionDuration x the distance still to go, and a new fade kills the
// previous tween. It also holds the source while the application is paused.
#include "engine/audio/audio_source.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"

namespace korvel {

class AudioFader : public engine::Behaviour {
    KORVEL_TYPE(AudioFader, engine::Behaviour);

    AudioFader() = default;

    // Seconds of a full fade (0 -> 1 or 1 -> 0).
    static inline float kTransitionDuration = 1;

    // Scene setting: start a fade-in on creation.
    bool fadeInOnAwake = false;

    // Volume to 1: a tween (its handle returned), or at once when `immediate` (no handle; a
    // running tween is not stopped and goes on writing).
    engine::RoutineHandle FadeIn(bool immediate);
    // Volume to 0, as FadeIn.
    engine::RoutineHandle FadeOut(bool immediate);

    // Passed straight to the audio source (false / nothing without one).
    bool IsPlaying();
    void Play();
    void Pause();
    void UnPause();
    void Stop();

    // The current fade level, 0..1 (the volume written last).
    float fadeLevel() const { return fade; }

  protected:
    // One-time set-up: finds the audio source; the level starts at 0 (the volume is not written).
    void Initialize();
    void Awake() override;
    void OnApplicationPause(bool paused) override;

  private:
    engine::RoutineHandle Fade(bool bIn);
    void Write(float value);

    bool bInitialized = false;
    float fade = 0;
    engine::RoutineHandle fadeCR;
    engine::Ref<engine::AudioSource> audioSource;
    bool bWasPlaying = false;
};

}  // namespace korvel
