#pragma once
// CameraFlash: a short white camera flash with a shutter sound, on a full-screen image. A flash
// that is running is never restarted or doubled; the flag is shared by every flash component.
#include "engine/audio/audio_source.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/ui/graphic.h"

namespace korvel {

class CameraFlash : public engine::Behaviour {
    KORVEL_TYPE(CameraFlash, engine::Behaviour);

    CameraFlash() = default;

    // The last enabled flash component, or null.
    static CameraFlash* Instance();
    // Plays one flash on Instance (nothing when there is none, or while one runs).
    static void Flash();
    // True while a flash runs.
    static bool flashing();

    // Timing of a flash (seconds).
    static constexpr float kRiseDuration = 0.06666667f;
    static constexpr float kHoldDuration = 0.16666667f;
    static constexpr float kFallDuration = 0.6666667f;
    static constexpr float kDimAlpha = 0.125f;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::Routine FlashCR();

    engine::Ref<engine::Graphic> graphic;
    engine::Ref<engine::AudioSource> audioSource;
    engine::RoutineHandle flashCR;
};

}  // namespace korvel
