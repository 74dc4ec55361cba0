/*
 * Installs the UI types and states once, after the scene and input modules, with a guard that
 * makes repeated calls return at once.
 */
#include "engine/ui/module.h"

#include "engine/core/install.h"
#include "engine/input/module.h"
#include "engine/scene/module.h"

namespace engine {

void InstallUi() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    InstallScene();
    InstallInput();
    KORVEL_INSTALL(UIRect);
    KORVEL_INSTALL(Canvas);
    KORVEL_INSTALL(GroupOpacity);
    KORVEL_INSTALL(RectMask);
    // Bases are listed before the types derived from them: Graphic before UIImage, Selectable
    // before Button and InputField.
    KORVEL_INSTALL(Graphic);
    KORVEL_INSTALL(UIImage);
    KORVEL_INSTALL(Text);
    KORVEL_INSTALL(Selectable);
    KORVEL_INSTALL(Button);
    KORVEL_INSTALL(Toggle);
    KORVEL_INSTALL(Scrollbar);
    KORVEL_INSTALL(Dropdown);
    KORVEL_INSTALL(InputField);
    KORVEL_INSTALL(EventSystem);
    KORVEL_INSTALL(CanvasState);
    KORVEL_INSTALL(EventSystemState);
    KORVEL_INSTALL(DrawListBuilderState);
    KORVEL_INSTALL(CanvasCacheState);
}

}  // namespace engine
