/*
 * Registers the tracking types with the engine, together with the reset hooks of those that keep
 * static state.
 */
#include "korvel/tracking/module.h"

#include "engine/core/install.h"
#include "platform/ar/module.h"

namespace korvel {

void InstallTracking() {
    // Later calls return here, so nothing is registered twice.
    if (KORVEL_ALREADY_INSTALLED()) return;
    // The AR platform goes first, since the components below work with its types.
    platform::ar::Install();
    KORVEL_INSTALL(ArCameraHelper);
    KORVEL_INSTALL(ArCameraHelperState);
    KORVEL_INSTALL(DynamicDataSetLoader);
    KORVEL_INSTALL(ResetTracking);
    KORVEL_INSTALL(ResetTrackingState);
    KORVEL_INSTALL(TrackerHandler);
    KORVEL_INSTALL(KorvelTrackerHelper);
    KORVEL_INSTALL(TrackableHandler);
    KORVEL_INSTALL(TrackableNamesState);
    KORVEL_INSTALL(TransformSmoother);
    KORVEL_INSTALL(TrackingRearm);
    KORVEL_INSTALL(CameraCapture);
    KORVEL_INSTALL(CameraCaptureState);
    KORVEL_INSTALL(SyncCamera);
}

}  // namespace korvel
