/*
 * Installs this layer's UI types on top of the engine's own. InstallUi is the entry point: a guard
 * makes a repeated call return at once, the engine's UI goes in first, and the link button types
 * come in through a helper in their namespace.
 */
#include "korvel/ui/module.h"

#include "engine/core/install.h"
#include "engine/ui/module.h"

namespace korvel {

namespace Vemora {
// The link buttons, in the Vemora namespace.
void InstallUiParts() {
    KORVEL_INSTALL(UITextButton);
    KORVEL_INSTALL(TextButtonListener);
}
}  // namespace Vemora

void InstallUi() {
    if (KORVEL_ALREADY_INSTALLED()) return;
    engine::InstallUi();
    KORVEL_INSTALL(UIBlocker);
    KORVEL_INSTALL(UICloneMaterial);
    // Not a component but the static reset that empties the shared material copies.
    KORVEL_INSTALL(UiCloneMaterialState);
    KORVEL_INSTALL(UIDrag);
    KORVEL_INSTALL(UIDropdown);
    KORVEL_INSTALL(UIRaycastAlpha);
    KORVEL_INSTALL(UIToggle);
    KORVEL_INSTALL(EditText);
    Vemora::InstallUiParts();
    KORVEL_INSTALL(UIQuad);
    KORVEL_INSTALL(UICanvasScaler);
    KORVEL_INSTALL(UICanvasPPU);
    KORVEL_INSTALL(UIScaler);
    KORVEL_INSTALL(UIPosition);
    KORVEL_INSTALL(Collider2D);
    KORVEL_INSTALL(UIAudio);
    KORVEL_INSTALL(UIAudioState);
}

}  // namespace korvel
