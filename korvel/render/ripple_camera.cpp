/*
 * Checks once, at start, that a camera and a shader are present, then hands the shader to the
 * camera; if either is absent it logs a warning and leaves the camera unchanged.
 */
#include "korvel/render/ripple_camera.h"

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/gfx/camera.h"

namespace korvel {

KORVEL_REGISTER(RippleCamera) {
    KORVEL_FIELD(EffectShader);
}

void RippleCamera::Start() {
    auto* camera = GetComponent<engine::Camera>();
    if (!camera) {
        engine::Log::Warning("RippleCamera: no camera on '" + sceneObject().name() + "'");
        return;
    }
    if (!EffectShader.shared()) {
        engine::Log::Warning("RippleCamera: no EffectShader on '" + sceneObject().name() + "'");
        return;
    }
    camera->SetReplacementShader(EffectShader.shared(), kReplacementTag);
}

}  // namespace korvel
