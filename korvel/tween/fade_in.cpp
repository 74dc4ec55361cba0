/*
 * On enable, takes the renderer's material and tweens one colour property from transparent to
 * opaque; without a renderer it logs a warning and starts nothing.
 */
#include "korvel/tween/fade_in.h"

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/gfx/renderer.h"
#include "korvel/tween/animo.h"

namespace korvel {

KORVEL_REGISTER(FadeIn) {
    KORVEL_FIELD(fadeInTime);
    KORVEL_FIELD(textureName);
}

void FadeIn::OnEnable() {
    engine::Renderer* renderer = GetComponent<engine::Renderer>();
    if (!renderer) {
        engine::Log::Warning("FadeIn on '" + name() + "' has no renderer to fade");
        return;
    }
    StartFadeIn(renderer->material());
}

void FadeIn::StartFadeIn(std::shared_ptr<engine::Material> material) {
    if (!material) return;
    // Read once for r, g and b; the stored alpha is ignored. Anim calls the setter at once, so the
    // material is at alpha 0 before this returns.
    const engine::Color c = material->GetColor(textureName);
    // The tween keeps the material alive; it writes the same property it read.
    Animo::Anim(
        c.WithAlpha(0), c.WithAlpha(1), fadeInTime,
        [material, property = textureName](engine::Color value) {
            material->SetColor(property, value);
        },
        Curve::easeInEaseOut);
}

}  // namespace korvel
