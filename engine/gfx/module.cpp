#include "engine/gfx/module.h"

#include "engine/anim/module.h"
#include "engine/core/install.h"
#include "engine/gfx/render_pipeline.h"
#include "engine/io/module.h"
#include "engine/scene/module.h"
#include "engine/ui/module.h"

namespace engine {

void InstallRender() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    InstallIo();
    InstallScene();
    InstallUi();  // before the UI bridge: its screen reset runs after the canvases' own
    InstallAnim();
    KORVEL_INSTALL(Camera);
    KORVEL_INSTALL(Renderer);
    KORVEL_INSTALL(MeshFilter);
    KORVEL_INSTALL(MeshRenderer);
    KORVEL_INSTALL(Light);
    KORVEL_INSTALL(ParticleSystem);
    KORVEL_INSTALL(RenderAssetsState);
    KORVEL_INSTALL(MaterialBinding);
    RenderPipeline::Install();
}

}  // namespace engine
