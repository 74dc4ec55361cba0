#include "korvel/render/module.h"

#include "engine/core/install.h"
#include "engine/gfx/module.h"
#include "engine/scene/module.h"

namespace korvel {

void InstallRender() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    engine::InstallScene();
    engine::InstallRender();
    KORVEL_INSTALL(RotAndScale);
    KORVEL_INSTALL(RippleGenerator);
    KORVEL_INSTALL(RippleGeneratorState);
    KORVEL_INSTALL(RippleCamera);
}

}  // namespace korvel
