#pragma once
// The text input module: the mobile text input component and the on-screen keyboard's reset.
namespace platform::textinput {
void Install();
}  // namespace platform::textinput
