/*
 * Installs the UI, audio and render modules first, then this module's own registrations; the guard
 * at the top makes repeated calls do nothing.
 */
#include "korvel/tween/module.h"

#include "engine/audio/module.h"
#include "engine/core/install.h"
#include "engine/gfx/module.h"
#include "engine/ui/module.h"

namespace korvel {

void InstallTween() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    engine::InstallUi();
    engine::InstallAudio();
    engine::InstallRender();
    KORVEL_INSTALL(Animo);
    KORVEL_INSTALL(AnimoState);
    KORVEL_INSTALL(IPlayer);
    KORVEL_INSTALL(UIFader);
    KORVEL_INSTALL(FadeIn);
    KORVEL_INSTALL(AudioFader);
    KORVEL_INSTALL(MovieFader);
    KORVEL_INSTALL(CameraFlash);
    KORVEL_INSTALL(CameraFlashState);
}

}  // namespace korvel
