/*
 * Installs the RandomState part on the first call; later calls return early.
 */
#include "engine/core/module.h"

#include "engine/core/install.h"

namespace engine {

void InstallCore() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    KORVEL_INSTALL(RandomState);
}

}  // namespace engine
