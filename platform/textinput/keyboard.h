#pragma once
// The on-screen keyboard a mobile text field asks for. A phone port shows the system keyboard;
// on desktop and headless the request is recorded (scenarios and tests read it) and the typed keys
// of engine/input reach the focused field instead.
#include <string>
#include <vector>

namespace platform::textinput {

enum class KeyboardLayout { Default, NumberPad, EmailAddress, PhonePad };

// One request to open the keyboard.
struct KeyboardRequest {
    std::string text;  // the text the keyboard starts with
    KeyboardLayout layout = KeyboardLayout::Default;
    bool hideInput = false;  // hide the keyboard's own input line
};

class OnScreenKeyboard {
  public:
    // True when the device offers an on-screen keyboard (true on desktop, which records requests).
    static bool IsSupported();
    // Scenarios and tests choose what the device reports.
    static void SetSupported(bool supported);
    // Opens (or re-opens) the keyboard; recorded on desktop.
    static void Open(std::string text, KeyboardLayout layout = KeyboardLayout::Default,
                     bool hideInput = false);
    // Hides the keyboard.
    static void Close();
    static bool IsOpen();
    // The last request, and every request since the last reset, oldest first.
    static const KeyboardRequest& Current();
    static const std::vector<KeyboardRequest>& Requests();
    // Back to the start state: supported, closed, nothing recorded.
    static void Reset();
};

}  // namespace platform::textinput
