/*
 * Sets up the Io and Scene modules before registering three types, and returns early when already
 * installed.
 */
#include "engine/anim/module.h"

#include "engine/core/install.h"
#include "engine/io/module.h"
#include "engine/scene/module.h"

namespace engine {

void InstallAnim() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    InstallIo();
    InstallScene();
    KORVEL_INSTALL(Animator);
    KORVEL_INSTALL(AnimatorState);
    KORVEL_INSTALL(AnimationPhase);
}

}  // namespace engine
