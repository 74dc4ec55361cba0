#pragma once
// NoCameraDialog: the popup shown over the scan overlay when the camera permission is missing.
// Its close button and the back key (while on top) close it.
#include "korvel/app/page.h"

namespace korvel {

class NoCameraDialog : public Page {
    KORVEL_TYPE(NoCameraDialog, Page);

    NoCameraDialog() = default;

    // Binds "Image/CloseButton".
    void Initialize() override;
    // Closes the dialog.
    void HandleExitButton();

    // The back key closes the dialog.
    void OnBackKey() override;
};

}  // namespace korvel
