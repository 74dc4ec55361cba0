#pragma once
// UIToggle: an item toggle of a UIDropdown list that tells its dropdown when it is clicked, before
// the standard toggle handling, so that picking any option (the current one too) raises the
// dropdown's value-changed event.
#include "engine/scene/ref.h"
#include "engine/ui/toggle.h"

namespace korvel {

class UIDropdown;

class UIToggle : public engine::Toggle {
    KORVEL_TYPE(UIToggle, engine::Toggle);

    UIToggle() = default;

    // Tells the dropdown above (found once, then cached), then the standard toggle click.
    void OnPointerClick(engine::PointerEventData& e) override;

  private:
    engine::Ref<UIDropdown> uiDropdown;
    bool dropdownLookedUp_ = false;
};

}  // namespace korvel
