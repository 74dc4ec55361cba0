/*
 * Binds the popup's two buttons by child name, one closing it through the page manager and the
 * other handing a web address to the system.
 */
#include "korvel/app/end_page.h"

#include "engine/core/type_builder.h"
#include "korvel/app/page_manager.h"
#include "korvel/util/app_addresses.h"
#include "korvel/util/utils.h"
#include "platform/android/shell.h"

namespace korvel {

KORVEL_REGISTER(EndPage) {
    KORVEL_OP(HandleCloseButton);
    KORVEL_OP(HandleSiteButton);
}

void EndPage::Initialize() {
    Utils::SetListener(Utils::FindComponent<engine::Button>(this, "CloseButton"),
                       [this] { HandleCloseButton(); });
    Utils::SetListener(Utils::FindComponent<engine::Button>(this, "WebsiteButton"),
                       [this] { HandleSiteButton(); });
}

void EndPage::HandleCloseButton() {
    PageManager::CloseModalPopup(this);
}

void EndPage::HandleSiteButton() {
    // The address is read at the press and not when the button is bound.
    platform::android::OpenUrl(AppAddresses::Current().brandSite);
}

}  // namespace korvel
