#pragma once
// TransformSmoother: the pose filter of one full label, added at run time to the label handler's
// object. After every tracker update it writes a filtered pose to its smoothed anchor: while the
// label is found, Holt's double exponential smoothing with trend, extended by jitter removal,
// prediction and a cap on the deviation from the raw pose; otherwise a blend towards the target's
// last pose whose default factor of 0 holds the anchor still.
#include <string>

#include "engine/math/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "korvel/tracking/point.h"
#include "korvel/tracking/tracking_conditions.h"

namespace korvel {

class TransformSmoother : public engine::Behaviour {
    KORVEL_TYPE(TransformSmoother, engine::Behaviour);

  public:
    static constexpr const char* kJitterLog = "<color=yellow>Smoothing</color>";
    static constexpr float kMinJitterRadius = 0.0001f;

    TransformSmoother() = default;

    // The handler's tracking event: Found snaps the anchor to the target, Lost holds it.
    void OnTracking(TrackingConditions trackingEvent, std::string trackerName);
    // Reset with the five public filter settings.
    void Init();
    // Sets the parameters (jitter radius at least 0.0001) and clears the history.
    void Reset(float fSmoothing, float fCorrection, float fPrediction, float fJitterRadius,
               float fMaxDeviationRadius);
    const TRANSFORM_SMOOTH_PARAMETERS& SmoothingParameters() const { return smoothParams; }
    // Replaces the parameters when any of the five differs.
    void SetSmoothingParameters(const TRANSFORM_SMOOTH_PARAMETERS& p);
    // One filter step on `rawPoint`; returns the output pose (`jt` is not used).
    Point UpdatePoint(const Point& jt, const Point& rawPoint,
                      const TRANSFORM_SMOOTH_PARAMETERS& smoothingParams);
    // The after-update callback: filter or simple path.
    void OnTrackablesUpdated();
    // The scene's smoothing amount (TrackerSmoother): stored in SmoothingAmount and made the
    // filter's smoothing at once, the history kept, so the scene setting is the one in force.
    void ApplySmoothingAmount(float amount);

    float SmoothingAmount = 0;
    TrackingConditions tracking = TrackingConditions::None;
    engine::Ref<engine::SceneObject> smoothedObject;
    engine::Ref<engine::SceneObject> SmoothedObject;
    std::string TrackerName;
    float yOffSet = 0;
    float smoothing = 0;
    float angleThreshold = 30;
    engine::Quat _lastRota{0, 0, 0, 0};
    engine::Vec3 _lastPos{0, 0, 0};
    bool skippedInitial = false;
    float Smoothing = 0.6f;
    float Correction = 0.6f;
    float Prediction = 0.25f;
    float JitterRadius = 0.3f;
    float MaxDeviationRadius = 0.1f;
    bool enableStabilization = true;
    float fDiff = 0;

    const DoubleExponentialFilterData* history() const { return hasHistory_ ? &history_ : nullptr; }

  protected:
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void FilterStep();
    void SimplePath();
    DoubleExponentialFilterData history_;
    bool hasHistory_ = false;
    TRANSFORM_SMOOTH_PARAMETERS smoothParams;
    int updatedId_ = -1;
};

}  // namespace korvel
