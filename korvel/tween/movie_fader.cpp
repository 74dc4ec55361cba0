/*
 * Drives a material colour, a player's volume and its playback from one fade level. FadeIn and
 * FadeOut either set the end state directly or go through Fade, whose tween setter updates level,
 * colour and volume together. Initialize has to come first, as it takes the material and puts the
 * level at 0; later calls to it return at once.
 */
#include "korvel/tween/movie_fader.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/gfx/renderer.h"
#include "engine/math/mathf.h"
#include "korvel/tween/animo.h"

namespace korvel {

KORVEL_REGISTER(MovieFader) {
    KORVEL_FIELD(movieHelper);
    KORVEL_FIELD(fadeInOnAwake);
    KORVEL_FIELD(inColor);
    KORVEL_FIELD(outColor);
    type.Operation("Refresh", &Self::Refresh);
}

std::shared_ptr<engine::Material> MovieFader::TakeMaterial() {
    engine::Renderer* renderer = GetComponent<engine::Renderer>();
    if (!renderer) {
        engine::Log::Warning("MovieFader on '" + name() + "' has no renderer to colour");
        return nullptr;
    }
    return renderer->material();
}

void MovieFader::SetColor(const engine::Color& color) {
    if (meshMaterial) meshMaterial->SetColor(color);
}

void MovieFader::Initialize() {
    if (bInitialized) return;
    bInitialized = true;
    meshMaterial = TakeMaterial();
    if (!movieHelper) engine::Log::Warning("MovieFader on '" + name() + "' has no movie player");
    fade = 0;
    SetColor(outColor);
}

void MovieFader::Awake() {
    Initialize();
    if (fadeInOnAwake) Fade(true, true);
}

float MovieFader::Volume() const {
    IPlayer* player = movieHelper.get();
    return player ? player->Volume() : 0.0f;
}

void MovieFader::SetVolume(float volume) {
    if (IPlayer* player = movieHelper.get()) player->SetVolume(volume);
}

engine::RoutineHandle MovieFader::Fade(bool bIn, bool playMechanics) {
    const float target = bIn ? 1.0f : 0.0f;
    const float duration = kFadeDuration * engine::Clamp01(std::fabs(target - fade));
    const engine::Color startColor = meshMaterial ? meshMaterial->color() : outColor;
    const engine::Color targetColor = bIn ? inColor : outColor;
    if (bIn && playMechanics) {
        // From level 0 the fade lasts 1 s and playback is scheduled after 0.5 s; from level 0.6 it
        // lasts 0.4 s and the delay is 0.2 s.
        if (IPlayer* player = movieHelper.get()) player->Play(duration * 0.5f);
    }
    Animo::Kill(fadeCR);
    engine::Ref<MovieFader> self(this);
    fadeCR = Animo::Anim(
        fade, target, duration,
        [self, bIn, playMechanics, startColor, targetColor](float v) {
            MovieFader* fader = self.get();
            if (!fader) return;
            fader->fade = v;
            // The level falls during a fade out, so 1 - v is the weight of targetColor: 0.25 gives
            // 0.75.
            fader->SetColor(engine::Lerp(startColor, targetColor, bIn ? v : 1 - v));
            fader->SetVolume(v);
            // The exact comparison works because a tween's last value is its end value. A fade out
            // begun at level 0 pauses inside Anim already, on the start value.
            if (!bIn && playMechanics && v == 0) {
                if (IPlayer* player = fader->movieHelper.get()) player->Pause();
            }
        },
        Curve::easeInEaseOut);
    return fadeCR;
}

engine::RoutineHandle MovieFader::FadeIn(bool immediate, bool playMechanics) {
    Initialize();
    if (!immediate) return Fade(true, playMechanics);
    fade = 1;
    SetVolume(1);
    if (IPlayer* player = movieHelper.get()) player->Play(0);
    SetColor(inColor);
    return {};
}

engine::RoutineHandle MovieFader::FadeOut(bool immediate, bool playMechanics) {
    Initialize();
    if (immediate) {
        fade = 0;
        SetVolume(0);
        SetColor(outColor);
        return {};
    }
    // Must precede Fade, which reads the material's colour as its start: start and target are then
    // both outColor, so the picture stays cut while the volume falls.
    if (playMechanics) SetColor(outColor);
    return Fade(false, playMechanics);
}

void MovieFader::Refresh() {
    meshMaterial = TakeMaterial();
    // A running tween also goes on with the new material, as its setter reads meshMaterial afresh
    // at each step.
    SetColor(engine::Lerp(outColor, inColor, fade));
}

}  // namespace korvel
