#pragma once
// TrackerSmoother: before the first frame gives every active full-label handler a
// TransformSmoother and an anchor object "Smoothed_" + the handler's object name at the scene
// root, and moves the label's content anchor (its first child) under that anchor, so the
// experience follows the filtered pose rather than the raw one.
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "korvel/experience/tracker_helper.h"
#include "korvel/tracking/tracking_conditions.h"
#include "korvel/tracking/transform_smoother.h"

namespace korvel {

class TrackerSmoother : public engine::Behaviour {
    KORVEL_TYPE(TrackerSmoother, engine::Behaviour);

  public:
    using TrackingConditions = korvel::TrackingConditions;
    using TransformSmoother = korvel::TransformSmoother;
    static constexpr const char* kAnchorPrefix = "Smoothed_";

    TrackerSmoother() = default;

    // Scene setting: the wanted smoothing amount, applied to every label's filter as its
    // smoothing (0 to below 1). The default is the value measured best for 2.5 cm scene units.
    float Smoothing = kDefaultSmoothing;
    static constexpr float kDefaultSmoothing = 0.2f;

    float SmoothingAmount() const { return smoothingAmount_; }
    // Stores the amount and copies it into every smoother, whose filter takes it as its
    // smoothing; an amount outside 0 to below 1 is copied but refused by the filters (one
    // warning), which keep the smoothing they have.
    void SetSmoothingAmount(float amount);

    std::vector<engine::Ref<TrackerHelper>> TrackerHelpers;
    const std::vector<engine::Ref<TransformSmoother>>& smoothers() const { return smoothers_; }

  protected:
    void Start() override;
    void Update() override;

  private:
    float smoothingAmount_ = 0;
    std::vector<engine::Ref<TransformSmoother>> smoothers_;
};

}  // namespace korvel
