#pragma once
// TextButtonHelper: the app's link listener: recolours the clicked link and opens the page named
// for it in `Pages`: a popup over what is shown, a full page in place of the current one.
#include <string>
#include <vector>

#include "korvel/ui/text_button_listener.h"

namespace korvel {

class TextButtonHelper : public Vemora::TextButtonListener {
    KORVEL_TYPE(TextButtonHelper, Vemora::TextButtonListener);

  public:
    TextButtonHelper() = default;

    std::vector<std::string> Pages;       // scene setting: the page to open per link index
    std::string colorChange = "#000FFF";  // scene setting: the colour a clicked link takes

    // Logs, then for a link with a page: recolours it and shows that page (a popup as a modal
    // popup, a full page through a page transition).
    void OnClick(std::int32_t index) override;
};

}  // namespace korvel
