/*
 * Binds the close button on initialisation and gives the button and the back key one way out,
 * HandleCloseButton, which has PageManager fade the popup and take it off the stack.
 */
#include "korvel/app/notification_popup.h"

#include "engine/core/type_builder.h"
#include "korvel/app/page_manager.h"
#include "korvel/util/utils.h"

namespace korvel {

KORVEL_REGISTER(NotificationPopup) {
    KORVEL_OP(HandleCloseButton);
}

void NotificationPopup::Initialize() {
    Utils::SetListener(Utils::FindComponent<engine::Button>(this, "CloseButton"),
                       [this] { HandleCloseButton(); });
}

void NotificationPopup::HandleCloseButton() {
    PageManager::CloseModalPopup(this);
}

void NotificationPopup::OnBackKey() {
    HandleCloseButton();
}

}  // namespace korvel
