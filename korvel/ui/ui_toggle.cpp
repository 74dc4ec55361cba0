/*
 * Passes a click to the dropdown above, if there is one, and then in either case to the base
 * toggle.
 */
#include "korvel/ui/ui_toggle.h"

#include "engine/core/type_builder.h"
#include "korvel/ui/ui_dropdown.h"

namespace korvel {

KORVEL_REGISTER(UIToggle) {}

void UIToggle::OnPointerClick(engine::PointerEventData& e) {
    if (!dropdownLookedUp_) {
        // Set before the search, so that finding no dropdown is remembered too.
        dropdownLookedUp_ = true;
        const engine::Transform* parent = transform().parent();
        uiDropdown = parent ? parent->sceneObject().GetComponentInParent<UIDropdown>() : nullptr;
    }
    if (UIDropdown* dropdown = uiDropdown.get()) dropdown->ItemClicked(this);
    engine::Toggle::OnPointerClick(e);
}

}  // namespace korvel
