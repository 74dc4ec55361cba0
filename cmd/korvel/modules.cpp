// Every module the korvel executable runs with, bottom layer first. A library's component types,
// static resets and frame hooks exist in a run only once its module is installed here; each
// module also installs the ones it builds on, so the order only has to read well.
#include "cmd/korvel/modules.h"

#include "engine/anim/module.h"
#include "engine/audio/module.h"
#include "engine/core/install.h"
#include "engine/core/module.h"
#include "engine/gfx/module.h"
#include "engine/input/module.h"
#include "engine/io/module.h"
#include "engine/net/module.h"
#include "engine/scene/module.h"
#include "engine/ui/module.h"
#include "korvel/agegate/module.h"
#include "korvel/app/module.h"
#include "korvel/experience/module.h"
#include "korvel/render/module.h"
#include "korvel/services/module.h"
#include "korvel/tracking/module.h"
#include "korvel/tween/module.h"
#include "korvel/ui/module.h"
#include "korvel/util/module.h"
#include "platform/ar/module.h"
#include "platform/social/module.h"
#include "platform/textinput/module.h"
#include "platform/video/module.h"

namespace korvel::cli {

void InstallModules() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    // engine/
    engine::InstallCore();
    engine::InstallIo();
    engine::InstallScene();
    engine::InstallInput();
    engine::InstallUi();
    engine::InstallAnim();
    engine::InstallAudio();
    engine::InstallRender();
    engine::InstallNet();
    // platform/
    platform::ar::Install();
    platform::video::Install();
    platform::social::Install();
    platform::textinput::Install();
    // korvel/
    korvel::InstallUtil();
    korvel::InstallTween();
    korvel::InstallUi();
    korvel::InstallTracking();
    korvel::InstallServices();
    korvel::InstallApp();
    korvel::InstallAgeGate();
    korvel::InstallRender();
    korvel::InstallExperience();
    // cmd/: the sample scene's components (demo_cmd.cpp)
    KORVEL_INSTALL(SampleGreeter);
    KORVEL_INSTALL(SampleSpinner);
}

}  // namespace korvel::cli
