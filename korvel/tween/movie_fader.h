#pragma once
// MovieFader: fades a video surface's material colour together with the video's volume, and starts
// and pauses playback. It keeps a fade level between fades; a fade's time is kFadeDuration x the
// distance still to go, and a new fade kills the previous tween.
#include <memory>

#include "engine/gfx/material.h"
#include "engine/math/color.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "korvel/tween/i_player.h"

namespace korvel {

class MovieFader : public engine::Behaviour {
    KORVEL_TYPE(MovieFader, engine::Behaviour);

    MovieFader() = default;

    // Scene settings.
    engine::Ref<IPlayer> movieHelper;    // the player whose volume and playback are driven
    bool fadeInOnAwake = false;          // fade in (with playback) on creation
    engine::Color inColor{1, 1, 1, 1};   // material colour when fully faded in
    engine::Color outColor{0, 0, 0, 1};  // material colour when fully faded out

    // Seconds of a full fade.
    static constexpr float kFadeDuration = 1.0f;

    // Colour to inColor and volume to 1 over the distance still to go; with playMechanics the
    // player starts after half the fade. Immediate: at once, always starting playback; no handle.
    engine::RoutineHandle FadeIn(bool immediate, bool playMechanics);
    // Colour to outColor and volume to 0. With playMechanics the picture cuts to outColor at once,
    // the sound fades, and playback pauses when the level reaches 0. Immediate: at once, no pause.
    engine::RoutineHandle FadeOut(bool immediate, bool playMechanics);
    // Takes the renderer's material again and re-applies the colour for the current level.
    void Refresh();

    // True when the level is below 0.1.
    bool faded() const { return fade < 0.1f; }
    // The player's volume (0 without a player).
    float Volume() const;
    void SetVolume(float volume);
    // The current fade level, 0..1.
    float fadeLevel() const { return fade; }

  protected:
    // One-time set-up: takes the renderer's material and sets it to outColor; level 0.
    void Initialize();
    void Awake() override;

  private:
    engine::RoutineHandle Fade(bool bIn, bool playMechanics);
    void SetColor(const engine::Color& color);
    std::shared_ptr<engine::Material> TakeMaterial();

    bool bInitialized = false;
    std::shared_ptr<engine::Material> meshMaterial;
    float fade = 0;
    engine::RoutineHandle fadeCR;
};

}  // namespace korvel
