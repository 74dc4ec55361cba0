#include "korvel/ui/ui_canvas_scaler.h"

#include "engine/core/type_builder.h"

namespace korvel {

KORVEL_REGISTER(UICanvasScaler) {
    KORVEL_FIELD(scaleMode);
    KORVEL_FIELD(referenceResolution);
}

void UICanvasScaler::Awake() {
    canvas = GetComponent<engine::Canvas>();
    UpdateCanvas();
}

void UICanvasScaler::OnEnable() {
    canvas = GetComponent<engine::Canvas>();
    UpdateCanvas();
}

void UICanvasScaler::UpdateCanvas() {
    engine::Canvas* c = canvas.get();
    const float rx = referenceResolution.x, ry = referenceResolution.y;
    if (!c || rx * ry == 0) return;
    const engine::Vec2 screen = engine::Canvas::ScreenSize();
    const float w = screen.x, h = screen.y;
    const float a = w / h, r = rx / ry;
    float H = h;
    if (scaleMode == ScaleMode::shrink && r > a) H = (a / r) * h;
    if (scaleMode == ScaleMode::expand && r < a) H = (a / r) * h;
    c->SetScaleFactor(H / ry);
    c->UpdateLayout();
}

}  // namespace korvel
