#pragma once
// UIRaycastAlpha: lets a graphic take touches, and its control be used, only while the graphic's
// renderer alpha (what fades of that graphic set) is at least a threshold; with the defaults a
// control fading in or out ignores touches until it is fully opaque again.
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace korvel {

class UIRaycastAlpha : public engine::Behaviour {
    KORVEL_TYPE(UIRaycastAlpha, engine::Behaviour);

    UIRaycastAlpha() = default;

    // Scene settings.
    float enabledAlpha = 1;          // the alpha from which touches are taken
    bool disableRaycast = true;      // below it, the graphic is no touch target
    bool disableInteractive = true;  // below it, the control is not interactable

  protected:
    void OnEnable() override;
    void Update() override;

  private:
    engine::Ref<engine::Graphic> m_graphic;
    engine::Ref<engine::Selectable> m_selectable;
};

}  // namespace korvel
