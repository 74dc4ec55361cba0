#pragma once
// RippleCamera: makes the camera on its object draw everything with one replacement shader,
// matched by the shader tag "RenderType".
#include <memory>

#include "engine/gfx/shader.h"
#include "engine/scene/asset.h"
#include "engine/scene/behaviour.h"

namespace korvel {

class RippleCamera : public engine::Behaviour {
    KORVEL_TYPE(RippleCamera, engine::Behaviour);

  public:
    RippleCamera() = default;

    static constexpr const char* kReplacementTag = "RenderType";

    engine::Asset<engine::Shader> EffectShader;  // scene setting

  protected:
    void Start() override;
};

}  // namespace korvel
