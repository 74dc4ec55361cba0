#pragma once
// ColorCorrectDebug: scene-editing aid marking the reference position a colour-correction material
// holds in "_RefPosition": a line from the object's origin to the point and a cross at it, in the
// object's local space, in magenta. The app has no scene editor, so nothing draws the marks while
// it runs; GizmoLines() gives them to tools.
#include <utility>
#include <vector>

#include "engine/gfx/renderer.h"
#include "engine/math/vec.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"

namespace korvel {

class ColorCorrectDebug : public engine::Behaviour {
    KORVEL_TYPE(ColorCorrectDebug, engine::Behaviour);

  public:
    ColorCorrectDebug() = default;

    // The marks as local-space segments (empty without a renderer or shared material).
    std::vector<std::pair<engine::Vec3, engine::Vec3>> GizmoLines() const;

  protected:
    void OnEnable() override;

  private:
    engine::Ref<engine::Renderer> _renderer;
};

}  // namespace korvel
