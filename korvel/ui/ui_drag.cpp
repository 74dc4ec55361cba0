/*
 * Forwards pointer events to listeners, with the delta optionally rescaled by the canvas found on
 * enabling. Each handler goes through Publish, which rewrites the delta before it invokes the
 * event.
 */
#include "korvel/ui/ui_drag.h"

#include "engine/core/type_builder.h"
#include "engine/ui/graphic.h"

namespace korvel {

KORVEL_REGISTER(UIDrag) {
    KORVEL_FIELD(scale);
}

void UIDrag::OnEnable() {
    if (const engine::Graphic* graphic = GetComponent<engine::Graphic>())
        canvas = graphic->canvas();
    else
        canvas = engine::FindCanvas(sceneObject());
}

engine::Vec2 UIDrag::Scale(engine::Vec2 delta) const {
    const engine::Canvas* c = canvas.get();
    if (!c) return delta;
    const engine::Vec3 s = c->transform().localScale();
    // Guards the division: a zero on either axis leaves both components in screen pixels.
    if (s.x == 0 || s.y == 0) return delta;
    // With a local scale of 2 on both axes, a delta of (10, 4) becomes (5, 2).
    return {delta.x / s.x, delta.y / s.y};
}

void UIDrag::Publish(const DragEvent& event, engine::PointerEventData& e) {
    if (scale) e.delta = Scale(e.delta);
    event.Invoke(e);
}

void UIDrag::OnPointerDown(engine::PointerEventData& e) {
    Publish(onDown, e);
}
void UIDrag::OnBeginDrag(engine::PointerEventData& e) {
    Publish(onBeginDrag, e);
}
void UIDrag::OnDrag(engine::PointerEventData& e) {
    Publish(onDrag, e);
}
void UIDrag::OnEndDrag(engine::PointerEventData& e) {
    Publish(onEndDrag, e);
}
void UIDrag::OnDrop(engine::PointerEventData& e) {
    Publish(onDrop, e);
}

}  // namespace korvel
