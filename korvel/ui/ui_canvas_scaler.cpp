#include "korvel/ui/ui_canvas_scaler.h"

#include "engine/core/type_builder.h"
#include "engine/gfx/graphics.h"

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
    // The screen the frame is drawn on: known from the host's start, while the canvases' own
    // copy of it follows only when the first frame's UI is built, after the scene has woken.
    const float w = static_cast<float>(engine::Graphics::ScreenWidth()),
                h = static_cast<float>(engine::Graphics::ScreenHeight());
    const float a = w / h, r = rx / ry;
    float H = h;
    if (scaleMode == ScaleMode::shrink && r > a) H = (a / r) * h;
    if (scaleMode == ScaleMode::expand && r < a) H = (a / r) * h;
    c->SetScaleFactor(H / ry);
    c->UpdateLayout();
}

}  // namespace korvel
