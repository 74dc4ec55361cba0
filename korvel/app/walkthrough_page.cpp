/*
 * Connects the popup's two buttons to their actions: one closes this page through PageManager, the
 * other hands a web address to Android to open.
 */
#include "korvel/app/walkthrough_page.h"

#include "engine/core/type_builder.h"
#include "korvel/app/page_manager.h"
#include "korvel/util/app_addresses.h"
#include "korvel/util/utils.h"
#include "platform/android/shell.h"

namespace korvel {

KORVEL_REGISTER(WalkthroughPage) {
    KORVEL_OP(HandleSkipButton);
    KORVEL_OP(HandleWebsiteLink);
}

void WalkthroughPage::Initialize() {
    Utils::SetListener(Utils::FindComponent<engine::Button>(this, "SkipButton"),
                       [this] { HandleSkipButton(); });
    Utils::SetListener(Utils::FindComponent<engine::Button>(this, "WebsiteLink"),
                       [this] { HandleWebsiteLink(); });
}

void WalkthroughPage::HandleSkipButton() {
    PageManager::CloseModalPopup(this);
}

void WalkthroughPage::HandleWebsiteLink() {
    // The address is looked up at each click rather than stored in Initialize, so it follows
    // whatever AppAddresses returns as current then.
    platform::android::OpenUrl(AppAddresses::Current().ArPage());
}

}  // namespace korvel
