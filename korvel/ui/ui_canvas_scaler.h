#pragma once
// UICanvasScaler: sets its canvas's scale factor so that a reference resolution covers the screen
// (expand) or fits inside it (shrink), on creation and whenever it is enabled.
#include "engine/math/vec.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/ui/canvas.h"
#include "korvel/ui/scale_mode.h"

namespace korvel {

class UICanvasScaler : public engine::Behaviour {
    KORVEL_TYPE(UICanvasScaler, engine::Behaviour);

  public:
    UICanvasScaler() = default;

    ScaleMode scaleMode = ScaleMode::shrink;  // scene setting
    engine::Vec2 referenceResolution;         // scene setting, pixels

    // Sets the canvas's scale factor from the screen size (nothing for a zero reference).
    void UpdateCanvas();

  protected:
    void Awake() override;
    void OnEnable() override;

  private:
    engine::Ref<engine::Canvas> canvas;
};

}  // namespace korvel
