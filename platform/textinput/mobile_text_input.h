#pragma once
// The mobile text input control: a text field whose focus can ask for the device's on-screen
// keyboard. Text, value-changed, focused, Select and ActivateInputField are the input field's;
// OpenKeyboard asks for the keyboard (recorded on desktop, where the typed keys of engine/input
// reach the focused field).
#include <string>

#include "engine/ui/input_field.h"
#include "platform/textinput/keyboard.h"

namespace platform::textinput {

class MobileTextInput : public engine::InputField {
    KORVEL_TYPE(MobileTextInput, engine::InputField);

    MobileTextInput() = default;

    // True when the device offers an on-screen keyboard.
    static bool KeyboardSupported() { return OnScreenKeyboard::IsSupported(); }
    // Opens the keyboard for this field (nothing when the device has none).
    void OpenKeyboard(std::string text, KeyboardLayout layout, bool hideInput);
    // Layout asked for when the field gets focus (number pad for digit-only fields).
    KeyboardLayout keyboardLayout() const;

    // Registered field: open the keyboard by itself when focused.
    bool openKeyboardOnFocus_ = false;
    bool hideKeyboardInput_ = false;

  protected:
    void OnFocus() override;
};

}  // namespace platform::textinput
