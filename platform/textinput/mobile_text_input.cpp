/*
 * Turns focus on the field into a keyboard request: OnFocus passes the text, a layout derived from
 * the content type and the hide flag to OpenKeyboard, which drops the request when the device
 * offers no keyboard.
 */
#include "platform/textinput/mobile_text_input.h"

#include "engine/core/type_builder.h"

namespace platform::textinput {

void MobileTextInput::OpenKeyboard(std::string text, KeyboardLayout layout, bool hideInput) {
    if (!OnScreenKeyboard::IsSupported()) return;
    OnScreenKeyboard::Open(std::move(text), layout, hideInput);
}

// PhonePad is never picked here; a caller has to pass it to OpenKeyboard itself.
KeyboardLayout MobileTextInput::keyboardLayout() const {
    switch (contentType()) {
        case engine::ContentType::Pin:
        case engine::ContentType::IntegerNumber:
        case engine::ContentType::DecimalNumber:
            return KeyboardLayout::NumberPad;
        case engine::ContentType::EmailAddress:
            return KeyboardLayout::EmailAddress;
        default:
            return KeyboardLayout::Default;
    }
}

void MobileTextInput::OnFocus() {
    if (openKeyboardOnFocus_) OpenKeyboard(text(), keyboardLayout(), hideKeyboardInput_);
}

KORVEL_REGISTER(MobileTextInput) {
    type.Field("openKeyboardOnFocus", &Self::openKeyboardOnFocus_);
    type.Field("hideKeyboardInput", &Self::hideKeyboardInput_);
}

}  // namespace platform::textinput
