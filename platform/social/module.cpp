/*
 * Installs the scene first, then the social SDK's state reset and its frame hook; repeat calls
 * return early.
 */
#include "platform/social/module.h"

#include "engine/core/install.h"
#include "engine/scene/module.h"
#include "platform/social/frame_hook.h"

namespace platform::social {

void Install() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    engine::InstallScene();
    KORVEL_INSTALL(SocialSdkState);
    InstallFrameHook();
}

}  // namespace platform::social
