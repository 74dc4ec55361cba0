#include "korvel/ui/module.h"

#include "engine/core/install.h"
#include "engine/ui/module.h"

namespace korvel {

void InstallUi() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    engine::InstallUi();
    KORVEL_INSTALL(UIBlocker);
    KORVEL_INSTALL(UICloneMaterial);
    KORVEL_INSTALL(UiCloneMaterialState);
    KORVEL_INSTALL(UIDrag);
    KORVEL_INSTALL(UIDropdown);
    KORVEL_INSTALL(UIRaycastAlpha);
    KORVEL_INSTALL(UIToggle);
    KORVEL_INSTALL(EditText);
}

}  // namespace korvel
