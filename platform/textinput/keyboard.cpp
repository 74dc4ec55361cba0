/*
 * Keeps the on-screen keyboard as plain process-wide state, created on first use: Open stores a
 * request and marks the keyboard open, and the getters read that state back.
 */
#include "platform/textinput/keyboard.h"

#include "engine/core/static_reset.h"

namespace platform::textinput {
namespace {

struct State {
    bool supported = true;
    bool open = false;
    KeyboardRequest current;
    std::vector<KeyboardRequest> requests;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

KORVEL_STATIC_RESET(KeyboardState) {
    OnScreenKeyboard::Reset();
}

bool OnScreenKeyboard::IsSupported() {
    return S().supported;
}
void OnScreenKeyboard::SetSupported(bool supported) {
    S().supported = supported;
}

// Support isn't checked here; MobileTextInput::OpenKeyboard does that before it calls.
void OnScreenKeyboard::Open(std::string text, KeyboardLayout layout, bool hideInput) {
    auto& s = S();
    s.current = KeyboardRequest{std::move(text), layout, hideInput};
    s.requests.push_back(s.current);
    s.open = true;
}

// Only the flag changes, so Current and Requests still show what was asked for.
void OnScreenKeyboard::Close() {
    S().open = false;
}
bool OnScreenKeyboard::IsOpen() {
    return S().open;
}
const KeyboardRequest& OnScreenKeyboard::Current() {
    return S().current;
}
const std::vector<KeyboardRequest>& OnScreenKeyboard::Requests() {
    return S().requests;
}
void OnScreenKeyboard::Reset() {
    S() = State{};
}

}  // namespace platform::textinput
