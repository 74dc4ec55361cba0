/*
 * Installs the engine modules, the social platform, the lower korvel modules and then the app's
 * own types and state resets, all from one call. InstallApp returns at once when it has already
 * run, so several callers may ask for it.
 */
#include "korvel/app/module.h"

#include "engine/core/install.h"
#include "engine/input/module.h"
#include "engine/io/module.h"
#include "engine/ui/module.h"
#include "korvel/services/module.h"
#include "korvel/tracking/module.h"
#include "korvel/tween/module.h"
#include "korvel/ui/module.h"
#include "korvel/util/module.h"
#include "platform/social/module.h"

namespace korvel::Vemora {
// The parts defined in the Vemora namespace.
void InstallAppParts() {
    KORVEL_INSTALL(App);
    KORVEL_INSTALL(AppState);
}
}  // namespace korvel::Vemora

namespace korvel {

void InstallApp() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    // The order runs from the engine up to the app: modules the pages build on come first, and
    // Page is installed before the page classes that derive from it.
    engine::InstallIo();
    engine::InstallInput();
    engine::InstallUi();
    platform::social::Install();
    InstallUtil();
    InstallTween();
    InstallUi();
    InstallTracking();
    InstallServices();
    KORVEL_INSTALL(Page);
    KORVEL_INSTALL(PageManager);
    KORVEL_INSTALL(PageManagerState);
    Vemora::InstallAppParts();
    KORVEL_INSTALL(ScanOverlay);
    KORVEL_INSTALL(ScanOverlayState);
    KORVEL_INSTALL(NoCameraDialog);
    KORVEL_INSTALL(InfoPopup);
    KORVEL_INSTALL(NotificationPopup);
    KORVEL_INSTALL(WalkthroughPage);
    KORVEL_INSTALL(MenuPage);
    KORVEL_INSTALL(AboutPage);
    KORVEL_INSTALL(OfficialRulesPage);
    KORVEL_INSTALL(EndPage);
    KORVEL_INSTALL(SolvanePage);
    KORVEL_INSTALL(SocialSdkInit);
    KORVEL_INSTALL(TextButtonHelper);
}

}  // namespace korvel
