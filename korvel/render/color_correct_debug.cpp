/*
 * Keeps only the renderer, found on enable, and reads the point from the shared material at each
 * call, so the marks follow the material's current value.
 */
#include "korvel/render/color_correct_debug.h"

#include "engine/core/type_builder.h"

namespace korvel {

KORVEL_REGISTER(ColorCorrectDebug) {}

void ColorCorrectDebug::OnEnable() {
    _renderer = GetComponent<engine::Renderer>();
}

std::vector<std::pair<engine::Vec3, engine::Vec3>> ColorCorrectDebug::GizmoLines() const {
    const engine::Renderer* renderer = _renderer.get();
    if (!renderer || !renderer->sharedMaterial()) return {};
    const engine::Vec4 ref = renderer->sharedMaterial()->GetVector("_RefPosition");
    const engine::Vec3 p{ref.x, ref.y, ref.z};
    const engine::Vec3 right{1, 0, 0}, up{0, 1, 0};
    // For a point (2, 3, 0) the cross runs from (3, 3, 0) to (1, 3, 0) and from (2, 4, 0) to (2,
    // 2, 0).
    return {{engine::Vec3{0, 0, 0}, p}, {p + right, p - right}, {p + up, p - up}};
}

}  // namespace korvel
