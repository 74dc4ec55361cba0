/*
 * Ramps an audio source's volume through Animo tweens and forwards playback calls to the source.
 * FadeIn and FadeOut meet in Fade, which starts from the stored level, and the tween's values come
 * back through Write, so level and volume change together. The public fade and playback calls run
 * Initialize first, so they also work before Awake has run; after its first call it returns at
 * once.
 */
#include "korvel/tween/audio_fader.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/math/mathf.h"
#include "korvel/tween/animo.h"

namespace korvel {

KORVEL_REGISTER(AudioFader) {
    KORVEL_FIELD(fadeInOnAwake);
    type.Operation("FadeIn", &Self::FadeIn);
    type.Operation("FadeOut", &Self::FadeOut);
    type.Operation("Play", &Self::Play);
    type.Operation("Pause", &Self::Pause);
    type.Operation("UnPause", &Self::UnPause);
    type.Operation("Stop", &Self::Stop);
}

void AudioFader::Initialize() {
    if (bInitialized) return;
    bInitialized = true;
    audioSource = GetComponent<engine::AudioSource>();
    if (!audioSource) engine::Log::Warning("AudioFader on '" + name() + "' has no audio source");
    fade = 0;
}

void AudioFader::Awake() {
    Initialize();
    if (fadeInOnAwake) Fade(true);
}

void AudioFader::Write(float value) {
    fade = value;
    if (engine::AudioSource* source = audioSource.get()) source->SetVolume(value);
}

engine::RoutineHandle AudioFader::Fade(bool bIn) {
    const float target = bIn ? 1.0f : 0.0f;
    // The time shrinks with the distance left: at level 0.25 a fade in covers 0.75 and takes 0.75
    // s when kTransitionDuration is 1.
    const float duration = kTransitionDuration * engine::Clamp01(std::fabs(target - fade));
    // Without this the old tween would keep writing its own values each frame, against the new
    // one.
    Animo::Kill(fadeCR);
    engine::Ref<AudioFader> self(this);
    fadeCR = Animo::Anim(
        fade, target, duration,
        [self](float v) {
            // The tween runs on Animo's runner and can outlast this component, hence the check of
            // the reference.
            if (AudioFader* fader = self.get()) fader->Write(v);
        },
        Curve::easeInEaseOut);
    return fadeCR;
}

engine::RoutineHandle AudioFader::FadeIn(bool immediate) {
    Initialize();
    if (!immediate) return Fade(true);
    Write(1);
    return {};
}

engine::RoutineHandle AudioFader::FadeOut(bool immediate) {
    Initialize();
    if (!immediate) return Fade(false);
    Write(0);
    return {};
}

bool AudioFader::IsPlaying() {
    Initialize();
    engine::AudioSource* source = audioSource.get();
    return source && source->isPlaying();
}

void AudioFader::Play() {
    Initialize();
    if (engine::AudioSource* source = audioSource.get()) source->Play();
}

void AudioFader::Pause() {
    Initialize();
    if (engine::AudioSource* source = audioSource.get()) source->Pause();
}

void AudioFader::UnPause() {
    Initialize();
    if (engine::AudioSource* source = audioSource.get()) source->UnPause();
}

void AudioFader::Stop() {
    Initialize();
    if (engine::AudioSource* source = audioSource.get()) source->Stop();
}

void AudioFader::OnApplicationPause(bool paused) {
    engine::AudioSource* source = audioSource.get();
    if (!source) return;
    if (paused) {
        // Remembered so that a source that was not playing before the pause is not resumed on
        // return.
        bWasPlaying = source->isPlaying();
        if (bWasPlaying) source->Pause();
    } else if (bWasPlaying) {
        source->UnPause();
        bWasPlaying = false;
    }
}

}  // namespace korvel
