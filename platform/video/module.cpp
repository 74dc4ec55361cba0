/*
 * Installs the engine modules the video components build on, then the two component types; a
 * repeated call returns at once.
 */
#include "platform/video/module.h"

#include "engine/core/install.h"
#include "engine/gfx/module.h"
#include "engine/io/module.h"
#include "engine/scene/module.h"

namespace platform::video {

void Install() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    engine::InstallIo();
    engine::InstallScene();
    engine::InstallRender();
    KORVEL_INSTALL(MediaPlayer);
    KORVEL_INSTALL(MeshVideoSurface);
}

}  // namespace platform::video
