#pragma once
// UICanvasPPU: writes a reference pixels-per-unit to its canvas, or, when its own value is 0 or
// less, takes over the canvas's value; on creation and whenever it is enabled.
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/ui/canvas.h"

namespace korvel {

class UICanvasPPU : public engine::Behaviour {
    KORVEL_TYPE(UICanvasPPU, engine::Behaviour);

  public:
    UICanvasPPU() = default;

    float referencePixelsPerUnit = 0;  // scene setting

    // Copies the value to or from the canvas.
    void UpdateCanvas();

  protected:
    void Awake() override;
    void OnEnable() override;

  private:
    engine::Ref<engine::Canvas> canvas;
};

}  // namespace korvel
