#pragma once
// The base of the controls: whether it can be used (its own flag and the interactable flags of
// every group above it) and the graphic that shows its state.
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_event.h"

namespace engine {

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler {
    KORVEL_TYPE(Selectable, Behaviour);

    Selectable() = default;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    // Own flag, active and enabled, and every group above interactable.
    bool IsInteractable() const;
    Graphic* targetGraphic() const { return targetGraphic_.get(); }
    void SetTargetGraphic(Graphic* g) { targetGraphic_ = g; }
    // True between pointer down and up on this control.
    bool isPressed() const { return pressed_; }
    bool isSelected() const { return selected_; }
    // Makes this the event system's selected object.
    void Select();

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnSelect() override { selected_ = true; }
    void OnDeselect() override { selected_ = false; }

    // Registered fields.
    bool interactable_ = true;
    Ref<Graphic> targetGraphic_;

  private:
    bool pressed_ = false;
    bool selected_ = false;
};

}  // namespace engine
