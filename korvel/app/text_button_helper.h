#pragma once
// TextButtonHelper: the app's link listener: recolours the clicked link and opens the modal page
// named for it in `Pages`.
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

    // Logs, then for a link with a page: recolours it and shows that page as a modal popup.
    void OnClick(std::int32_t index) override;
};

}  // namespace korvel
