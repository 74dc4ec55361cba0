#pragma once
// UIAudio: the app's player of short interface sounds (select and close, each with its volume,
// optionally after a delay) and its one haptic effect, a 125 ms vibration through the Android
// "vibrator" service. One per app, on an object with an audio source; callers use the statics.
#include <cstdint>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/scene/asset.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/routine.h"

namespace korvel {

class UIAudio : public engine::Behaviour {
    KORVEL_TYPE(UIAudio, engine::Behaviour);

  public:
    enum class Sound { none = 0, select = 1, close = 2 };

    static constexpr std::int64_t kVibrationMilliseconds = 125;

    UIAudio() = default;

    // Scene settings.
    engine::Asset<engine::AudioClip> selectSound;
    float selectVolume = 1;
    engine::Asset<engine::AudioClip> closeSound;
    float closeVolume = 1;

    // The component enabled last, or null.
    static UIAudio* Instance() { return instance_.get(); }

    // Plays `sound` after `delay` seconds (at once for 0 or less); nothing for none, without an
    // enabled UIAudio or without the clip.
    static void Play(Sound sound, float delay = 0);
    // One vibration of 125 ms through the current activity's "vibrator" service.
    static void Vibrate();

    // Makes `clip` the source's clip at `volume` and plays it, cutting off what played.
    void PlayClip(const std::shared_ptr<engine::AudioClip>& clip, float volume);
    // The same after `delay` seconds (a frame routine on this object).
    void PlayClip(const std::shared_ptr<engine::AudioClip>& clip, float volume, float delay);

  protected:
    void OnEnable() override;

  private:
    engine::Routine PlayClipCR(std::shared_ptr<engine::AudioClip> clip, float volume, float delay);
    friend struct UIAudioStatics;
    static engine::Ref<UIAudio> instance_;
    engine::Ref<engine::AudioSource> audioSource;
};

}  // namespace korvel
