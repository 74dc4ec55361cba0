#pragma once
// OfficialRulesPage: the sweepstakes rules popup, reached by page name from rich-text links and
// push messages; its close button closes it.
#include "korvel/app/page.h"

namespace korvel {

class OfficialRulesPage : public Page {
    KORVEL_TYPE(OfficialRulesPage, Page);

    OfficialRulesPage() = default;

    // Binds "CloseButton".
    void Initialize() override;
    // Closes the popup.
    void HandleExitButton();
};

}  // namespace korvel
