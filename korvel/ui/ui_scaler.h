#pragma once
// UIScaler: for a UI built as ordinary 3D objects under a camera: places its object just in front
// of the camera's near plane and scales it so that reference units map onto the visible view
// (covering it or fitting inside it), every frame, and publishes the visible width and height in
// reference units for UIPosition.
#include "engine/gfx/camera.h"
#include "engine/math/vec.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "korvel/ui/scale_mode.h"

namespace korvel {

class UIScaler : public engine::Behaviour {
    KORVEL_TYPE(UIScaler, engine::Behaviour);

  public:
    UIScaler() = default;

    // Distance in front of the near clip plane at which the UI is placed.
    static constexpr float kDelta = 0.00390625f;

    ScaleMode scaleMode = ScaleMode::shrink;  // scene setting
    engine::Vec2 referenceResolution;         // scene setting, reference units

    // Visible width and height in reference units after the last adjustment (0 before).
    float Width() const { return width_; }
    float Height() const { return height_; }

    // Finds the camera on this object or the nearest ancestor when none is set.
    void Initialize();
    // Fits the object to the camera's view (nothing for a zero reference or without a camera).
    void Adjust();

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override { Adjust(); }

  private:
    engine::Ref<engine::Camera> uiCamera;
    float width_ = 0;
    float height_ = 0;
};

}  // namespace korvel
