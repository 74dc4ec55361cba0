/*
 * Compares the object's summed local scale with a threshold every frame and switches the children
 * only when the answer changes.
 */
#include "korvel/render/scale_to_visibility.h"

#include "engine/core/type_builder.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace korvel {

KORVEL_REGISTER(ScaleToVisibility) {
    KORVEL_FIELD(scale);
}

bool ScaleToVisibility::VisibleTest() const {
    const engine::Vec3 s = transform().localScale();
    // With scale 1 the sum must reach 3, so (2, 1, 0) passes although one axis is flat.
    return s.x + s.y + s.z >= 3 * scale;
}

void ScaleToVisibility::Show(bool visible) {
    for (engine::Transform* child : transform().children()) child->sceneObject().SetActive(visible);
}

void ScaleToVisibility::Update() {
    const bool visible = VisibleTest();
    if (visible == isVisible) return;
    isVisible = visible;
    Show(visible);
}

}  // namespace korvel
