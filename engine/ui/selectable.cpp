/*
 * Gates presses on interactability and turns an accepted press into selection through the current
 * event system.
 */
#include "engine/ui/selectable.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/group_opacity.h"

namespace engine {

bool Selectable::IsInteractable() const {
    return interactable_ && isActiveAndEnabled() && EffectiveGroupState(sceneObject()).interactable;
}

void Selectable::Select() {
    if (EventSystem* es = EventSystem::current()) es->SetSelected(&sceneObject());
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (!IsInteractable()) return;
    pressed_ = true;
    Select();
}

// Clears without the interactable check, so a control disabled during a press does not stay
// pressed.
void Selectable::OnPointerUp(PointerEventData&) {
    pressed_ = false;
}

}  // namespace engine
