#include "korvel/tracking/module.h"

#include "engine/core/install.h"
#include "platform/ar/module.h"

namespace korvel {

void InstallTracking() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    platform::ar::Install();
    KORVEL_INSTALL(ArCameraHelper);
    KORVEL_INSTALL(ArCameraHelperState);
    KORVEL_INSTALL(DynamicDataSetLoader);
    KORVEL_INSTALL(ResetTracking);
    KORVEL_INSTALL(ResetTrackingState);
}

}  // namespace korvel
