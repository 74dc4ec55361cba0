#include "korvel/experience/module.h"

#include "engine/core/install.h"
#include "korvel/util/module.h"

namespace korvel {

void InstallExperience() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    InstallUtil();
    KORVEL_INSTALL(LabelDirectory);
    KORVEL_INSTALL(LabelDirectoryState);
    KORVEL_INSTALL(ImageHelper);
}

}  // namespace korvel
