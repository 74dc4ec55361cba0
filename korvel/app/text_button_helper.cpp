#include "korvel/app/text_button_helper.h"

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "korvel/app/page.h"
#include "korvel/app/page_manager.h"

namespace korvel {

KORVEL_REGISTER(TextButtonHelper) {
    KORVEL_FIELD(Pages);
    KORVEL_FIELD(colorChange);
}

void TextButtonHelper::OnClick(std::int32_t index) {
    engine::Log::Info("Cliciked");
    TextButtonListener::OnClick(index);
    if (index < 0 || index >= static_cast<std::int32_t>(Pages.size())) return;
    if (Vemora::UITextButton* button = uiTextButton.get()) button->SetColor(index, colorChange);
    const std::string& name = Pages[static_cast<std::size_t>(index)];
    // A full page shown as a popup would leave the current page on screen and in play beneath
    // it: a full page replaces the current one, as the scan overlay's "show-page" does.
    Page* page = PageManager::GetPage(name);
    if (page && !page->isPopup) {
        PageManager::PageTransition(page);
        return;
    }
    PageManager::ShowModalPopup(name);
}

}  // namespace korvel
