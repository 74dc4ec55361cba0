#pragma once
// NotificationPopup: a message popup with a close button; the button and the back key (while on
// top) close it.
#include "korvel/app/page.h"

namespace korvel {

class NotificationPopup : public Page {
    KORVEL_TYPE(NotificationPopup, Page);

    NotificationPopup() = default;

    // Binds "CloseButton".
    void Initialize() override;
    // Closes the popup.
    void HandleCloseButton();

    // The back key closes the popup.
    void OnBackKey() override;
};

}  // namespace korvel
