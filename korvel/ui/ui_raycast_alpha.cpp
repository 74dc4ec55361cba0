/*
 * Switches touch and interaction by comparing the graphic's renderer alpha with a threshold in
 * every update. Without a graphic nothing changes, while the selectable is optional.
 */
#include "korvel/ui/ui_raycast_alpha.h"

#include "engine/core/type_builder.h"

namespace korvel {

KORVEL_REGISTER(UIRaycastAlpha) {
    KORVEL_FIELD(enabledAlpha);
    KORVEL_FIELD(disableRaycast);
    KORVEL_FIELD(disableInteractive);
}

void UIRaycastAlpha::OnEnable() {
    m_graphic = GetComponent<engine::Graphic>();
    m_selectable = GetComponent<engine::Selectable>();
}

void UIRaycastAlpha::Update() {
    engine::Graphic* graphic = m_graphic.get();
    if (!graphic) return;
    const bool opaqueEnough = graphic->rendererAlpha() >= enabledAlpha;
    // At a threshold of 1, an alpha of 0.99 turns touches off, unless disableRaycast is false.
    graphic->SetTouchTarget(!disableRaycast || opaqueEnough);
    if (engine::Selectable* selectable = m_selectable.get())
        selectable->SetInteractable(!disableInteractive || opaqueEnough);
}

}  // namespace korvel
