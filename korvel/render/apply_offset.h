#pragma once
// ApplyOffset: passes a 3-vector offset to its renderer's material as "_Offset" (w = 0) every
// time the renderer is about to draw.
#include "engine/gfx/render_callbacks.h"
#include "engine/gfx/renderer.h"
#include "engine/math/vec.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "korvel/render/renderer_material.h"

namespace korvel {

class ApplyOffset : public engine::Behaviour, public engine::WillRenderObjectReceiver {
    KORVEL_TYPE(ApplyOffset, engine::Behaviour);

  public:
    ApplyOffset() = default;

    engine::Vec3 offset;  // scene setting

    // Sets "_Offset" = (offset, 0) on the renderer's own material.
    void OnWillRenderObject() override;

  protected:
    void OnEnable() override;

  private:
    engine::Ref<engine::Renderer> _renderer;
    RendererMaterial binding_;
};

}  // namespace korvel
