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

    float Smoothing = 0;  // scene setting: the wanted smoothing amount

    float SmoothingAmount() const { return smoothingAmount_; }
    // Stores the amount and copies it into every smoother.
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
