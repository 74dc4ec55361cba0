/*
 * Installs what the utilities need: the engine's input, UI and render modules come first, then
 * this module's own state and components. The guard at the top returns early when the module is
 * already installed.
 */
#include "korvel/util/module.h"

#include "engine/core/install.h"
#include "engine/gfx/module.h"
#include "engine/input/module.h"
#include "engine/ui/module.h"

namespace VemoraUtils {
// The parts defined in the VemoraUtils namespace.
void InstallUtilParts() {
    KORVEL_INSTALL(AndroidUtilsState);
}
}  // namespace VemoraUtils

namespace korvel {

void InstallUtil() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    engine::InstallInput();
    engine::InstallUi();
    engine::InstallRender();
    VemoraUtils::InstallUtilParts();
    KORVEL_INSTALL(AppSettingsState);
    KORVEL_INSTALL(TextLocalization);
    KORVEL_INSTALL(TextLocalizationState);
    KORVEL_INSTALL(DebugLogBroadcaster);
}

}  // namespace korvel
