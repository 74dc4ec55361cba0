#pragma once
// UIDropdown: the standard dropdown, opened as soon as the finger touches it (not on release),
// with an extra click event, and reporting a re-selection of the current option (which the
// standard dropdown passes over silently) through its value-changed event.
#include "engine/scene/event.h"
#include "engine/ui/dropdown.h"

namespace korvel {

class UIToggle;

// Raised on every click handling of a UIDropdown (no arguments).
using UIDropdownClickedEvent = engine::BasicEvent<>;

class UIDropdown : public engine::Dropdown {
    KORVEL_TYPE(UIDropdown, engine::Dropdown);

    UIDropdown() = default;

    // Scene setting and run-time listeners: raised on every click handling.
    UIDropdownClickedEvent onClick;

    // Pressed state, then the click handling below: the list opens on touch.
    void OnPointerDown(engine::PointerEventData& e) override;
    // The standard click handling (opens a closed list), then onClick.
    void OnPointerClick(engine::PointerEventData& e) override;
    // An item of the list was clicked: re-selecting the current option refreshes the caption and
    // raises value-changed with the unchanged value; other options are left to the dropdown.
    void ItemClicked(UIToggle* uiToggle);
};

}  // namespace korvel
