#pragma once
// FadeIn: each time it is enabled, fades the alpha of one colour property of its renderer's
// material from 0 to 1 (a fade in progress is not stopped).
#include <memory>
#include <string>

#include "engine/gfx/material.h"
#include "engine/scene/behaviour.h"

namespace korvel {

class FadeIn : public engine::Behaviour {
    KORVEL_TYPE(FadeIn, engine::Behaviour);

    FadeIn() = default;

    // Scene settings.
    float fadeInTime = 0.5f;             // seconds
    std::string textureName = "_Color";  // the material colour property to fade

    // Fades the property's alpha from 0 to 1 over fadeInTime, keeping its r, g and b.
    void StartFadeIn(std::shared_ptr<engine::Material> material);

  protected:
    void OnEnable() override;
};

}  // namespace korvel
