/*
 * Registers the services' types and static-reset hooks with the engine, after installing the
 * engine and util modules they are listed with.
 */
#include "korvel/services/module.h"

#include "engine/core/install.h"
#include "engine/io/module.h"
#include "engine/net/module.h"
#include "engine/ui/module.h"
#include "korvel/util/module.h"

namespace korvel {

void InstallServices() {
    // A repeated call ends here, so several modules may each ask for this one.
    if (KORVEL_ALREADY_INSTALLED()) return;
    engine::InstallIo();
    engine::InstallNet();
    engine::InstallUi();
    InstallUtil();
    KORVEL_INSTALL(AnalyticsHelper);
    KORVEL_INSTALL(AnalyticsHelperState);
    KORVEL_INSTALL(EmailCapture);
    KORVEL_INSTALL(EmailCaptureState);
    KORVEL_INSTALL(PushNotificationState);
}

}  // namespace korvel
