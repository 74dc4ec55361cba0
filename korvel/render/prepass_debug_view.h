#pragma once
// PrepassDebugView: shows the camera image, the prepass render or its blurred copy as the
// "_MainTex" of a debug quad, chosen by `displayBuffer`.
#include "engine/gfx/render_callbacks.h"
#include "engine/scene/behaviour.h"
#include "korvel/render/renderer_material.h"

namespace korvel {

class PrepassDebugView : public engine::Behaviour, public engine::WillRenderObjectReceiver {
    KORVEL_TYPE(PrepassDebugView, engine::Behaviour);

  public:
    enum class DisplayBuffer { Camera = 0, Prepass = 1, PrepassBlurred = 2 };

    PrepassDebugView() = default;

    DisplayBuffer displayBuffer = DisplayBuffer::Camera;  // scene setting

    // Sets "_MainTex" to the chosen image (none for any other value).
    void OnWillRenderObject() override;

  private:
    RendererMaterial binding_;
};

}  // namespace korvel
