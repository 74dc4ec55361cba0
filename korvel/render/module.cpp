/*
 * Installs the scene, engine rendering and tracking modules first, then registers this module's
 * own component and state types. The guard at the top makes a repeated call return at once.
 */
#include "korvel/render/module.h"

#include "engine/core/install.h"
#include "engine/gfx/module.h"
#include "engine/scene/module.h"
#include "korvel/tracking/module.h"

namespace korvel {

void InstallRender() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    engine::InstallScene();
    // The qualifier is needed: inside this namespace a plain InstallRender would name this very
    // function.
    engine::InstallRender();
    InstallTracking();
    KORVEL_INSTALL(RotAndScale);
    KORVEL_INSTALL(RippleGenerator);
    KORVEL_INSTALL(RippleGeneratorState);
    KORVEL_INSTALL(RippleCamera);
    KORVEL_INSTALL(TargetPrepassCamera);
    KORVEL_INSTALL(TargetPrepassCameraState);
    KORVEL_INSTALL(TargetMaterialHelper);
    KORVEL_INSTALL(PrepassMaterialHelper);
    KORVEL_INSTALL(PrepassDebugView);
    KORVEL_INSTALL(BlurMipmap);
    KORVEL_INSTALL(LabelMesh);
    KORVEL_INSTALL(CopyMesh);
    KORVEL_INSTALL(ApplyOffset);
    KORVEL_INSTALL(ScaleToVisibility);
    KORVEL_INSTALL(FullScreenEffect);
    KORVEL_INSTALL(Billboard);
    KORVEL_INSTALL(ColorCorrectDebug);
    KORVEL_INSTALL(Comment);
}

}  // namespace korvel
