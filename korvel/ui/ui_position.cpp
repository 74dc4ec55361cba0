/*
 * Places an object at an edge, corner or centre of the area that a UIScaler measures. Enabling
 * looks up the scaler and an optional collider, and Adjust derives the local position from the
 * scaler's current size.
 */
#include "korvel/ui/ui_position.h"

#include <cmath>

#include "engine/core/type_builder.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace korvel {

KORVEL_REGISTER(UIPosition) {
    KORVEL_FIELD(offset);
    KORVEL_FIELD(horizontalAnchor);
    KORVEL_FIELD(verticalAnchor);
}

void UIPosition::OnEnable() {
    Initialize();
    Adjust();
}

void UIPosition::Initialize() {
    myCollider2D = GetComponent<Collider2D>();
    myUIScaler = sceneObject().GetComponentInParent<UIScaler>();
}

void UIPosition::Adjust() {
    const UIScaler* scaler = myUIScaler.get();
    if (!scaler) return;
    engine::Vec2 o = offset;
    if (const Collider2D* collider = myCollider2D.get()) o = o - collider->offset;
    // Zero is the middle of the area, so an edge lies half a size away: a width of 800 gives -400
    // for left and 400 for right.
    float x = 0, y = 0;
    if (horizontalAnchor == HorizontalAnchor::left) x = -0.5f * scaler->Width();
    if (horizontalAnchor == HorizontalAnchor::right) x = 0.5f * scaler->Width();
    if (verticalAnchor == VerticalAnchor::top) y = 0.5f * scaler->Height();
    if (verticalAnchor == VerticalAnchor::bottom) y = -0.5f * scaler->Height();
    const engine::Vec3 p{o.x + x, o.y + y, 0};
    // When x is not a number, the object keeps its last position.
    if (std::isnan(p.x)) return;
    transform().SetLocalPosition(p);
}

}  // namespace korvel
