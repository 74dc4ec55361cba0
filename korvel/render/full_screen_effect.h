#pragma once
// FullScreenEffect: passes its camera's finished image through one material (all its passes).
#include "engine/gfx/material.h"
#include "engine/gfx/render_callbacks.h"
#include "engine/scene/asset.h"
#include "engine/scene/behaviour.h"

namespace korvel {

class FullScreenEffect : public engine::Behaviour, public engine::RenderImageReceiver {
    KORVEL_TYPE(FullScreenEffect, engine::Behaviour);

  public:
    FullScreenEffect() = default;

    engine::Asset<engine::Material> material;  // scene setting: the effect material

    // Draws the rendered image into the destination through `material`; without one, a copy
    // (logged once) so the camera's image still arrives.
    void OnRenderImage(const std::shared_ptr<engine::RenderTexture>& source,
                       const std::shared_ptr<engine::RenderTexture>& destination) override;

  private:
    bool missingLogged_ = false;
    bool resolveTried_ = false;
};

}  // namespace korvel
