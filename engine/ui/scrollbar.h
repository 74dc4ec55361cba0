#pragma once
// A scrollbar: a value in [0, 1] shown by the handle's place along the track; dragging the handle
// or setting the value moves it, and a changed value raises value-changed.
#include "engine/scene/event.h"
#include "engine/ui/selectable.h"

namespace engine {

class UIRect;

enum class ScrollDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Scrollbar : public Selectable, public IDragHandler {
    KORVEL_TYPE(Scrollbar, Selectable);

    Scrollbar() = default;
    float value() const { return value_; }
    // Clamps to [0, 1]; value-changed runs when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    // Fraction of the track the handle covers.
    float size() const { return size_; }
    void SetSize(float s);
    UIRect* handleRect() const { return handleRect_.get(); }
    void SetHandleRect(UIRect* r) {
        handleRect_ = r;
        UpdateHandle();
    }
    ScrollDirection direction() const { return direction_; }
    BasicEvent<float>& onValueChanged() { return onValueChanged_; }
    void OnDrag(PointerEventData& e) override;

    // Registered fields.
    float value_ = 0;
    float size_ = 0.2f;
    ScrollDirection direction_ = ScrollDirection::BottomToTop;
    Ref<UIRect> handleRect_;

  protected:
    void OnEnable() override { UpdateHandle(); }

  private:
    void UpdateHandle();
    BasicEvent<float> onValueChanged_;
};

}  // namespace engine
