/*
 * Finds the renderer once on enable and writes the offset to its material before each draw, so a
 * changed offset shows at the next draw.
 */
#include "korvel/render/apply_offset.h"

#include "engine/core/type_builder.h"

namespace korvel {

KORVEL_REGISTER(ApplyOffset) {
    KORVEL_FIELD(offset);
}

void ApplyOffset::OnEnable() {
    _renderer = GetComponent<engine::Renderer>();
}

void ApplyOffset::OnWillRenderObject() {
    engine::Renderer* renderer = _renderer.get();
    if (!renderer) return;
    auto material = renderer->material();
    binding_.CheckProperty(*material, "_Offset", "ApplyOffset");
    material->SetVector("_Offset", engine::Vec4{offset.x, offset.y, offset.z, 0});
}

}  // namespace korvel
