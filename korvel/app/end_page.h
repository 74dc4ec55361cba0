#pragma once
// EndPage: the popup the scene director opens after the last place scene. Close closes it; the
// website button opens the brand's web site.
#include "korvel/app/page.h"

namespace korvel {

class EndPage : public Page {
    KORVEL_TYPE(EndPage, Page);

    EndPage() = default;

    // Binds "CloseButton" and "WebsiteButton".
    void Initialize() override;
    // Closes the popup.
    void HandleCloseButton();
    // Opens the brand's web site (its home page).
    void HandleSiteButton();
};

}  // namespace korvel
