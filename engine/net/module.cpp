/*
 * Installs the scene module first, then the frame hook that polls the main session.
 */
#include "engine/net/module.h"

#include "engine/core/install.h"
#include "engine/net/await.h"
#include "engine/scene/module.h"

namespace engine {

void InstallNet() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    InstallScene();
    net::InstallFrameHook();
}

}  // namespace engine
