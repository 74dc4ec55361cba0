/*
 * Syncs a pixels-per-unit value with the canvas, looked up afresh on waking and on enabling.
 */
#include "korvel/ui/ui_canvas_ppu.h"

#include "engine/core/type_builder.h"

namespace korvel {

KORVEL_REGISTER(UICanvasPPU) {
    KORVEL_FIELD(referencePixelsPerUnit);
}

void UICanvasPPU::Awake() {
    canvas = GetComponent<engine::Canvas>();
    UpdateCanvas();
}

void UICanvasPPU::OnEnable() {
    canvas = GetComponent<engine::Canvas>();
    UpdateCanvas();
}

void UICanvasPPU::UpdateCanvas() {
    engine::Canvas* c = canvas.get();
    if (!c) return;
    // With 0 here and 100 on the canvas, this field becomes 100, and the next enable writes 100
    // back.
    if (referencePixelsPerUnit <= 0)
        referencePixelsPerUnit = c->referencePixelsPerUnit();
    else
        c->SetReferencePixelsPerUnit(referencePixelsPerUnit);
}

}  // namespace korvel
