#pragma once
// InfoPopup: the base of information popups, a panel with a close button. The button and the
// back key (while the popup is on top) call the virtual HandleCloseButton, so a derived popup's
// override is what runs.
#include <string>

#include "engine/scene/ref.h"
#include "engine/ui/ui_rect.h"
#include "korvel/app/page.h"

namespace korvel {

class InfoPopup : public Page {
    KORVEL_TYPE(InfoPopup, Page);

    InfoPopup() = default;

    // Finds "Panel" and binds its "CloseButton" to HandleCloseButton.
    void Initialize() override;
    // Hook for a popup that shows text from JSON; nothing by default.
    virtual void LoadInfoText(const std::string& json) { (void)json; }
    // Hook for a popup that prepares the entry `infoKey`; nothing by default.
    virtual void PrepareDisplay(const std::string& infoKey) { (void)infoKey; }
    // Closes the popup.
    virtual void HandleCloseButton();

    // The UI rectangle of the child "Panel", or null.
    engine::UIRect* panel() const { return panel_.get(); }

    // The back key closes the popup through the virtual HandleCloseButton.
    void OnBackKey() override;

  private:
    engine::Ref<engine::UIRect> panel_;
};

}  // namespace korvel
