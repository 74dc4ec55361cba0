/*
 * Binds the close button when the page manager initialises the dialog, and sends both that button
 * and the back key through HandleExitButton, which asks PageManager to fade this popup out.
 */
#include "korvel/app/no_camera_dialog.h"

#include "engine/core/type_builder.h"
#include "korvel/app/page_manager.h"
#include "korvel/util/utils.h"

namespace korvel {

KORVEL_REGISTER(NoCameraDialog) {
    KORVEL_OP(HandleExitButton);
}

void NoCameraDialog::Initialize() {
    Utils::SetListener(Utils::FindComponent<engine::Button>(this, "Image/CloseButton"),
                       [this] { HandleExitButton(); });
}

void NoCameraDialog::HandleExitButton() {
    PageManager::CloseModalPopup(this);
}

void NoCameraDialog::OnBackKey() {
    HandleExitButton();
}

}  // namespace korvel
