/*
 * Plays the select and close sounds through one audio source and triggers a short vibration on
 * Android. The static Play goes through the instance enabled last, picks its clip and volume, and
 * plays at once or through a routine that waits first; both ways end in the immediate PlayClip.
 * Vibrate needs no instance.
 */
#include "korvel/ui/ui_audio.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "platform/android/desktop_runtime.h"
#include "platform/android/interop.h"

namespace korvel {

namespace android = platform::android;

engine::Ref<UIAudio> UIAudio::instance_;

struct UIAudioStatics {
    static void Reset() { UIAudio::instance_.reset(); }
};
// Clears the static instance, so that a new run does not begin with the component of the previous
// one.
KORVEL_STATIC_RESET(UIAudioState) {
    UIAudioStatics::Reset();
}

KORVEL_REGISTER(UIAudio) {
    KORVEL_FIELD(selectSound);
    KORVEL_FIELD(selectVolume);
    KORVEL_FIELD(closeSound);
    KORVEL_FIELD(closeVolume);
}

void UIAudio::OnEnable() {
    // Disabling does not clear this, which is why Play also checks that the instance is active and
    // enabled.
    instance_ = this;
    audioSource = GetComponent<engine::AudioSource>();
}

void UIAudio::Play(Sound sound, float delay) {
    UIAudio* audio = instance_.get();
    if (sound == Sound::none || !audio || !audio->isActiveAndEnabled()) return;
    std::shared_ptr<engine::AudioClip> clip;
    float volume = 1;
    // Scenes name the clips by path; each loads on first use.
    if (sound == Sound::close) {
        // A clip without a path skips the loading and is used as it stands.
        if (!audio->closeSound.path().empty()) audio->closeSound.Resolve();
        clip = audio->closeSound.shared();
        volume = audio->closeVolume;
    } else if (sound == Sound::select) {
        if (!audio->selectSound.path().empty()) audio->selectSound.Resolve();
        clip = audio->selectSound.shared();
        volume = audio->selectVolume;
    }
    if (!clip) return;
    if (delay > 0)
        audio->PlayClip(clip, volume, delay);
    else
        audio->PlayClip(clip, volume);
}

void UIAudio::PlayClip(const std::shared_ptr<engine::AudioClip>& clip, float volume) {
    engine::AudioSource* source = audioSource.get();
    if (!clip) return;
    if (!source) {
        engine::Log::Warning("UIAudio: no audio source on '" + sceneObject().name() + "'");
        return;
    }
    source->SetClip(clip);
    source->SetVolume(volume);
    source->Play();
}

void UIAudio::PlayClip(const std::shared_ptr<engine::AudioClip>& clip, float volume, float delay) {
    StartRoutine(PlayClipCR(clip, volume, delay));
}

// The clip is taken by value because the coroutine outlives the call: a reference could dangle
// after the wait, while the copied shared_ptr keeps the clip alive.
engine::Routine UIAudio::PlayClipCR(std::shared_ptr<engine::AudioClip> clip, float volume,
                                    float delay) {
    co_await engine::Seconds{delay};
    PlayClip(clip, volume);
}

void UIAudio::Vibrate() {
    // An exception from the Java calls ends in the log, so the caller carries on without the
    // vibration. A null activity or service returns silently.
    try {
        android::JavaObject activity = android::JavaClass(android::kPlayerActivityClass)
                                           .GetStatic(android::kCurrentActivityField)
                                           .AsObject();
        if (!activity) return;
        android::JavaObject vibrator =
            activity.Call("getSystemService", {std::string("vibrator")}).AsObject();
        if (!vibrator) return;
        vibrator.Call("vibrate", {kVibrationMilliseconds});
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("UIAudio::Vibrate(): ") + e.what());
    }
}

}  // namespace korvel
