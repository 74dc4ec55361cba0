#include "korvel/ui/ui_dropdown.h"

#include "engine/core/type_builder.h"
#include "engine/ui/ui_rect.h"
#include "korvel/ui/ui_toggle.h"

namespace korvel {

KORVEL_REGISTER(UIDropdown) {
    KORVEL_FIELD(onClick);
    KORVEL_OP(ItemClicked);
}

void UIDropdown::OnPointerDown(engine::PointerEventData& e) {
    engine::Selectable::OnPointerDown(e);
    OnPointerClick(e);
}

void UIDropdown::OnPointerClick(engine::PointerEventData& e) {
    engine::Dropdown::OnPointerClick(e);
    onClick.Invoke();
}

void UIDropdown::ItemClicked(UIToggle* uiToggle) {
    if (!uiToggle) return;
    // The item is the list's child k + 1 (the item template is child 0); the toggle may sit on
    // the item object or below it.
    const engine::Transform* list = templateRect();
    const engine::Transform* item = &uiToggle->transform();
    while (list && item->parent() && item->parent() != list) item = item->parent();
    if (!list || item->parent() != list) return;
    if (item->GetSiblingIndex() != value() + 1) return;
    RefreshShownValue();
    onValueChanged().Invoke(value());
}

}  // namespace korvel
