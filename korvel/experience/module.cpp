/*
 * Registers the components of the experience in a single call: first the engine, platform and
 * korvel modules they build on, then the experience's own entries. A new component with a
 * registration block also needs its entry in this list.
 */
#include "korvel/experience/module.h"

#include "engine/anim/module.h"
#include "engine/audio/module.h"
#include "engine/core/install.h"
#include "korvel/app/module.h"
#include "korvel/render/module.h"
#include "korvel/services/module.h"
#include "korvel/tracking/module.h"
#include "korvel/tween/module.h"
#include "korvel/util/module.h"
#include "platform/video/module.h"

namespace korvel {

void InstallExperience() {
    // Returns at once when the installation has already run, so more than one caller may ask for
    // it.
    if (KORVEL_ALREADY_INSTALLED()) return;
    engine::InstallAnim();
    engine::InstallAudio();
    platform::video::Install();
    InstallTween();
    InstallTracking();
    InstallServices();
    InstallApp();
    InstallRender();
    InstallUtil();
    KORVEL_INSTALL(TrackerHelper);
    KORVEL_INSTALL(TrackerSmoother);
    KORVEL_INSTALL(KorvelObjectHandler);
    KORVEL_INSTALL(KorvelObjectHandlerState);
    KORVEL_INSTALL(KorvelAnimHelper);
    KORVEL_INSTALL(KorvelAnimHelperState);
    KORVEL_INSTALL(MapHelper);
    KORVEL_INSTALL(MapHelperState);
    KORVEL_INSTALL(PopupHelper);
    // PopupHelperState is not a component: it names the static reset in popup_helper.cpp, which
    // clears that class's instance reference.
    KORVEL_INSTALL(PopupHelperState);
    KORVEL_INSTALL(AmbientNoiseHelper);
    KORVEL_INSTALL(AmbientNoiseHelperState);
    KORVEL_INSTALL(AnimAudioHelper);
    KORVEL_INSTALL(LightHelper);
    KORVEL_INSTALL(LightHelperState);
    KORVEL_INSTALL(FlipHelper);
    KORVEL_INSTALL(FlipHelperState);
    KORVEL_INSTALL(MovieHelperSplash);
    KORVEL_INSTALL(VideoHelper);
    KORVEL_INSTALL(LabelDirectory);
    KORVEL_INSTALL(LabelDirectoryState);
    KORVEL_INSTALL(ImageHelper);
}

}  // namespace korvel
