#pragma once
// WalkthroughPage: the how-to popup shown after the age gate and from the scan overlay's info
// button. Skip closes it; the website link opens the AR page of the brand's web site.
#include "korvel/app/page.h"

namespace korvel {

class WalkthroughPage : public Page {
    KORVEL_TYPE(WalkthroughPage, Page);

    WalkthroughPage() = default;

    // Binds "SkipButton" and "WebsiteLink".
    void Initialize() override;
    // Closes the popup.
    void HandleSkipButton();
    // Opens the brand's AR page ("/ar").
    void HandleWebsiteLink();
};

}  // namespace korvel
