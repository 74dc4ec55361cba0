/*
 * Ties a link click handler to the text button on the same object while the component is enabled.
 * Enabling keeps the subscription's id, and disabling needs that id to unsubscribe.
 */
#include "korvel/ui/text_button_listener.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"

namespace korvel::Vemora {

KORVEL_REGISTER(TextButtonListener) {}

void TextButtonListener::OnEnable() {
    uiTextButton = GetComponent<UITextButton>();
    if (UITextButton* button = uiTextButton.get())
        subscription_ = button->OnClick.AddListener([this](std::int32_t index) { OnClick(index); });
}

void TextButtonListener::OnDisable() {
    // An id of -1 means that enabling found no button to subscribe to.
    if (UITextButton* button = uiTextButton.get(); button && subscription_ >= 0)
        button->OnClick.RemoveListener(subscription_);
    subscription_ = -1;
}

void TextButtonListener::OnClick(std::int32_t index) {
    engine::Log::Info("Clicked link: " + std::to_string(index));
}

}  // namespace korvel::Vemora
