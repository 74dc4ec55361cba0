#pragma once
// UIPosition: anchors its object to the left, centre or right and the top, centre or bottom edge
// of the area measured by the nearest UIScaler on or above it, plus an offset in reference units;
// every frame, so that rotation and resolution changes apply at once.
#include "engine/math/vec.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "korvel/ui/collider_2d.h"
#include "korvel/ui/ui_scaler.h"

namespace korvel {

class UIPosition : public engine::Behaviour {
    KORVEL_TYPE(UIPosition, engine::Behaviour);

  public:
    enum class HorizontalAnchor { left = 0, center = 1, right = 2 };
    enum class VerticalAnchor { top = 0, center = 1, bottom = 2 };

    UIPosition() = default;

    engine::Vec2 offset;                                         // scene setting, reference units
    HorizontalAnchor horizontalAnchor = HorizontalAnchor::left;  // scene setting
    VerticalAnchor verticalAnchor = VerticalAnchor::top;         // scene setting

    // Finds the collider on this object and the nearest scaler.
    void Initialize();
    // Places the object at its anchor (nothing without a scaler).
    void Adjust();

  protected:
    void OnEnable() override;
    void Update() override { Adjust(); }

  private:
    engine::Ref<Collider2D> myCollider2D;
    engine::Ref<UIScaler> myUIScaler;
};

}  // namespace korvel
