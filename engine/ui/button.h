#pragma once
// A button: a click (pointer released over it, or Press by name) raises onClick when the button
// is interactable. Scene-wired calls stay when the run-time listeners are replaced.
#include "engine/scene/event.h"
#include "engine/ui/selectable.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
    KORVEL_TYPE(Button, Selectable);

    Button() = default;
    BasicEvent<>& onClick() { return onClick_; }
    // Clicks the button (when interactable).
    void Press();
    void OnPointerClick(PointerEventData& e) override;

  private:
    BasicEvent<> onClick_;
};

}  // namespace engine
