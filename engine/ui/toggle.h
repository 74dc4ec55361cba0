#pragma once
// A toggle: on or off; a click flips it. Its graphic shows while it is on (renderer alpha 1 or 0).
#include "engine/scene/event.h"
#include "engine/ui/selectable.h"

namespace engine {

class Toggle : public Selectable, public IPointerClickHandler {
    KORVEL_TYPE(Toggle, Selectable);

    Toggle() = default;
    bool isOn() const { return isOn_; }
    // Changes the state; value-changed runs when it changed.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    Graphic* graphic() const { return graphic_.get(); }
    void SetGraphic(Graphic* g) {
        graphic_ = g;
        ShowState();
    }
    BasicEvent<bool>& onValueChanged() { return onValueChanged_; }
    void OnPointerClick(PointerEventData& e) override;

    // Registered fields.
    bool isOn_ = true;
    Ref<Graphic> graphic_;

  protected:
    void OnEnable() override { ShowState(); }

  private:
    void ShowState();
    BasicEvent<bool> onValueChanged_;
};

}  // namespace engine
