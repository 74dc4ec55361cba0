/*
 * Installs the text input types at most once, after the engine UI that MobileTextInput's base
 * belongs to.
 */
#include "platform/textinput/module.h"

#include "engine/core/install.h"
#include "engine/ui/module.h"

namespace platform::textinput {

void Install() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    engine::InstallUi();
    KORVEL_INSTALL(MobileTextInput);
    KORVEL_INSTALL(KeyboardState);
}

}  // namespace platform::textinput
