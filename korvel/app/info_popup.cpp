/*
 * Binds the close button inside the panel and sends the back key down the same closing path.
 */
#include "korvel/app/info_popup.h"

#include "engine/core/type_builder.h"
#include "korvel/app/page_manager.h"
#include "korvel/util/utils.h"

namespace korvel {

KORVEL_REGISTER(InfoPopup) {
    KORVEL_OP(HandleCloseButton);
}

void InfoPopup::Initialize() {
    panel_ = Utils::FindComponent<engine::UIRect>(this, "Panel");
    // The button is searched for only inside the panel, so without a panel close stays null.
    engine::Button* close =
        panel_ ? Utils::FindComponent<engine::Button>(panel_.get(), "CloseButton") : nullptr;
    Utils::SetListener(close, [this] { HandleCloseButton(); });
}

void InfoPopup::HandleCloseButton() {
    PageManager::CloseModalPopup(this);
}

void InfoPopup::OnBackKey() {
    HandleCloseButton();
}

}  // namespace korvel
