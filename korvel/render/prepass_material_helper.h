#pragma once
// PrepassMaterialHelper: gives its renderer's material the live camera image ("_MainTex") with the
// screen projection ("_MainTexR", "_Projection") each time the renderer is about to draw.
#include "engine/gfx/render_callbacks.h"
#include "engine/scene/behaviour.h"
#include "korvel/render/renderer_material.h"

namespace korvel {

class PrepassMaterialHelper : public engine::Behaviour, public engine::WillRenderObjectReceiver {
    KORVEL_TYPE(PrepassMaterialHelper, engine::Behaviour);

  public:
    PrepassMaterialHelper() = default;
    // Sets "_MainTex" to CameraCapture::CameraTexture(); once that exists also "_MainTexR" =
    // (0, 1, 1, 0) and "_Projection" = (ProjectionX, ProjectionY, 1, 1).
    void OnWillRenderObject() override;

  private:
    RendererMaterial binding_;
};

}  // namespace korvel
