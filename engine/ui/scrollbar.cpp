/*
 * Turns a value and a handle size, both clamped to [0, 1], into the handle's anchors on its track,
 * and turns pointer drags back into a value. The setters clamp and then call UpdateHandle, so the
 * handle follows the fields; drags go through SetValue, which also raises value-changed.
 */
#include "engine/ui/scrollbar.h"

#include <algorithm>

#include "engine/scene/scene_object.h"
#include "engine/ui/ui_rect.h"

namespace engine {

void Scrollbar::SetValueWithoutNotify(float v) {
    value_ = std::clamp(v, 0.0f, 1.0f);
    UpdateHandle();
}

void Scrollbar::SetValue(float v) {
    // Compared after clamping, so pushing further past an end raises nothing.
    const float old = value_;
    SetValueWithoutNotify(v);
    if (value_ != old) onValueChanged_.Invoke(value_);
}

void Scrollbar::SetSize(float s) {
    size_ = std::clamp(s, 0.0f, 1.0f);
    UpdateHandle();
}

void Scrollbar::UpdateHandle() {
    UIRect* h = handleRect_.get();
    if (!h) return;
    const bool reverse =
        direction_ == ScrollDirection::RightToLeft || direction_ == ScrollDirection::TopToBottom;
    const int axis =
        (direction_ == ScrollDirection::BottomToTop || direction_ == ScrollDirection::TopToBottom)
            ? 1
            : 0;
    const float v = reverse ? 1 - value_ : value_;
    // The handle slides over the part it does not cover: value 0.5 with size 0.2 gives anchors 0.4
    // to 0.6.
    const float lo = v * (1 - size_), hi = lo + size_;
    Vec2 mn = h->anchorMin(), mx = h->anchorMax();
    if (axis == 0) {
        mn.x = lo;
        mx.x = hi;
        mn.y = 0;
        mx.y = 1;
    } else {
        mn.y = lo;
        mx.y = hi;
        mn.x = 0;
        mx.x = 1;
    }
    RectLayout l = h->layout();
    l.anchorMin = mn;
    l.anchorMax = mx;
    l.anchoredPosition = {0, 0};
    h->SetLayout(l);
}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (!IsInteractable()) return;
    auto* track = dynamic_cast<UIRect*>(&transform());
    if (!track) return;
    const int axis =
        (direction_ == ScrollDirection::BottomToTop || direction_ == ScrollDirection::TopToBottom)
            ? 1
            : 0;
    const float scale = axis == 0 ? track->lossyScale().x : track->lossyScale().y;
    // Pointer travel for the whole value range: a 200 wide track at scale 1 with size 0.2 leaves
    // 160, so a delta of 16 moves the value by 0.1.
    const float length =
        (axis == 0 ? track->rect().width : track->rect().height) * (1 - size_) * scale;
    // A handle that fills the track has nowhere to go, and the division below needs a length above
    // 0.
    if (length <= 0) return;
    float d = (axis == 0 ? e.delta.x : e.delta.y) / length;
    if (direction_ == ScrollDirection::RightToLeft || direction_ == ScrollDirection::TopToBottom)
        d = -d;
    SetValue(value_ + d);
}

}  // namespace engine
