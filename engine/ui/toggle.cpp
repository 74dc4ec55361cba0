/*
 * Clicks go through SetIsOn, which skips an unchanged value and raises value-changed after the
 * state and the graphic are updated.
 */
#include "engine/ui/toggle.h"

namespace engine {

void Toggle::ShowState() {
    if (Graphic* g = graphic_.get()) g->SetRendererAlpha(isOn_ ? 1.0f : 0.0f);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    isOn_ = on;
    ShowState();
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    SetIsOnWithoutNotify(on);
    onValueChanged_.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    SetIsOn(!isOn_);
}

}  // namespace engine
