/*
 * Returns at once when KORVEL_ALREADY_INSTALLED() holds; otherwise runs InstallCore() before the
 * KORVEL_INSTALL entries for the scene's own types.
 */
#include "engine/scene/module.h"

#include "engine/core/install.h"
#include "engine/core/module.h"

namespace engine {

void InstallScene() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    InstallCore();
    KORVEL_INSTALL(Component);
    KORVEL_INSTALL(Behaviour);
    KORVEL_INSTALL(Transform);
    KORVEL_INSTALL(SceneObject);
    KORVEL_INSTALL(RoutineRunner);
    KORVEL_INSTALL(StateProbe);
}

}  // namespace engine
