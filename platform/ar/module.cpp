/*
 * Registers the AR types once, after the engine's io, scene and render modules have been
 * installed; a repeated call returns at the guard before installing anything.
 */
#include "platform/ar/module.h"

#include "engine/core/install.h"
#include "engine/gfx/module.h"
#include "engine/io/module.h"
#include "engine/scene/module.h"

namespace platform::ar {

void Install() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    engine::InstallIo();
    engine::InstallScene();
    engine::InstallRender();
    KORVEL_INSTALL(ArCameraBehaviour);
    KORVEL_INSTALL(ImageTargetBehaviour);
    KORVEL_INSTALL(TargetFoundLostHandler);
    KORVEL_INSTALL(TargetPlaceholderOff);
    KORVEL_INSTALL(VideoBackgroundBehaviour);
    KORVEL_INSTALL(ArEngineState);
    KORVEL_INSTALL(ArUpdatePhase);
}

}  // namespace platform::ar
