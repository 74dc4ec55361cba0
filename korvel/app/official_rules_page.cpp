/*
 * Binds the close button to HandleExitButton, which closes the popup through PageManager;
 * OnBackKey is not overridden, so the back key does nothing while this popup is on top.
 */
#include "korvel/app/official_rules_page.h"

#include "engine/core/type_builder.h"
#include "korvel/app/page_manager.h"
#include "korvel/util/utils.h"

namespace korvel {

KORVEL_REGISTER(OfficialRulesPage) {
    KORVEL_OP(HandleExitButton);
}

void OfficialRulesPage::Initialize() {
    Utils::SetListener(Utils::FindComponent<engine::Button>(this, "CloseButton"),
                       [this] { HandleExitButton(); });
}

void OfficialRulesPage::HandleExitButton() {
    PageManager::CloseModalPopup(this);
}

}  // namespace korvel
