/*
 * Installs the core module, then PrefsState; a repeated call returns early.
 */
#include "engine/io/module.h"

#include "engine/core/install.h"
#include "engine/core/module.h"

namespace engine {

void InstallIo() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    InstallCore();
    KORVEL_INSTALL(PrefsState);
}

}  // namespace engine
