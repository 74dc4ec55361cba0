/*
 * Installs the scene module first, then the three input types; a repeated call returns early.
 */
#include "engine/input/module.h"

#include "engine/core/install.h"
#include "engine/scene/module.h"

namespace engine {

void InstallInput() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    InstallScene();
    KORVEL_INSTALL(InputState);
    KORVEL_INSTALL(InputPoll);
    KORVEL_INSTALL(InputScript);
}

}  // namespace engine
