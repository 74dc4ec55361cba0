#pragma once
// TargetMaterialHelper: gives the label's material the blurred prepass image as "_VideoTex" each
// time its renderer is about to draw.
#include "engine/gfx/render_callbacks.h"
#include "engine/scene/behaviour.h"
#include "korvel/render/renderer_material.h"

namespace korvel {

class TargetMaterialHelper : public engine::Behaviour, public engine::WillRenderObjectReceiver {
    KORVEL_TYPE(TargetMaterialHelper, engine::Behaviour);

  public:
    TargetMaterialHelper() = default;
    // Sets "_VideoTex" of the renderer's own material to TargetPrepassCamera::PrepassBlurred().
    void OnWillRenderObject() override;

  private:
    RendererMaterial binding_;
};

}  // namespace korvel
