/*
 * Filters the pose of a tracked target and writes the result to a separate anchor object. Start
 * registers OnTrackablesUpdated with the AR engine, and that callback picks FilterStep while the
 * label is found and stabilization is on, or SimplePath otherwise. FilterStep runs UpdatePoint,
 * which carries its state from step to step in history_. OnTracking sets the state that decides
 * between the paths, and both paths leave the latest raw pose in _lastRota and _lastPos.
 */
#include "korvel/tracking/transform_smoother.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "platform/ar/components/ar_engine.h"

namespace korvel {

KORVEL_REGISTER(TransformSmoother) {
    KORVEL_FIELD(SmoothingAmount);
    KORVEL_FIELD(smoothing);
    KORVEL_FIELD(angleThreshold);
    KORVEL_FIELD(Smoothing);
    KORVEL_FIELD(Correction);
    KORVEL_FIELD(Prediction);
    KORVEL_FIELD(JitterRadius);
    KORVEL_FIELD(MaxDeviationRadius);
    KORVEL_FIELD(enableStabilization);
    KORVEL_OP(Init);
}

void TransformSmoother::OnEnable() {
    history_ = DoubleExponentialFilterData();
    hasHistory_ = true;
    // Must follow the setting of hasHistory_, because Reset returns at once without it.
    Reset(Smoothing, Correction, Prediction, JitterRadius, MaxDeviationRadius);
}

void TransformSmoother::Start() {
    updatedId_ =
        platform::ar::ArEngine::RegisterTrackablesUpdated([this] { OnTrackablesUpdated(); });
    if (engine::SceneObject* anchor = smoothedObject.get())
        if (anchor->transform().childCount() > 0)
            anchor->transform().GetChild(0)->SetPosition({0, yOffSet, 0});
    tracking = TrackingConditions::Lost;
    SmoothedObject = smoothedObject;
}

void TransformSmoother::OnDestroy() {
    if (updatedId_ >= 0) platform::ar::ArEngine::UnregisterTrackablesUpdated(updatedId_);
    updatedId_ = -1;
}

void TransformSmoother::Init() {
    Reset(Smoothing, Correction, Prediction, JitterRadius, MaxDeviationRadius);
}

void TransformSmoother::Reset(float fSmoothing, float fCorrection, float fPrediction,
                              float fJitterRadius, float fMaxDeviationRadius) {
    // Before the first enable nothing is stored, not even the parameters.
    if (!hasHistory_) return;
    // The lower limit keeps UpdatePoint from dividing by a zero jitter radius.
    smoothParams = {fSmoothing, fCorrection, fPrediction, std::max(kMinJitterRadius, fJitterRadius),
                    fMaxDeviationRadius};
    history_.RawPoint.Reset();
    history_.FilteredPoint.Reset();
    history_.Trend.Reset();
    history_.FrameCount = 0;
}

void TransformSmoother::SetSmoothingParameters(const TRANSFORM_SMOOTH_PARAMETERS& p) {
    if (!(p == smoothParams)) smoothParams = p;
}

// Writes both copies: smoothParams takes effect at the next step, and the Smoothing field keeps
// the amount through a later Init or enable, which reloads the parameters from the fields.
void TransformSmoother::ApplySmoothingAmount(float amount) {
    SmoothingAmount = amount;
    Smoothing = amount;
    smoothParams.fSmoothing = amount;
}

void TransformSmoother::OnTracking(TrackingConditions trackingEvent, std::string) {
    if (trackingEvent == TrackingConditions::Lost) {
        tracking = TrackingConditions::Lost;
    } else if (trackingEvent == TrackingConditions::Found) {
        // SmoothedObject is empty until Start has filled it, so an earlier event uses
        // smoothedObject.
        if (engine::SceneObject* anchor =
                SmoothedObject ? SmoothedObject.get() : smoothedObject.get())
            anchor->transform().SetPositionAndRotation(transform().position(),
                                                       transform().rotation());
        tracking = TrackingConditions::Found;
    }
}

void TransformSmoother::OnTrackablesUpdated() {
    if (tracking == TrackingConditions::Found && enableStabilization) {
        FilterStep();
        _lastRota = transform().rotation();
        _lastPos = transform().position();
    } else {
        SimplePath();
    }
}

// Moves the anchor towards the target pose recorded at the previous update, not the current one. A
// turn of angleThreshold or more between two updates leaves the anchor where it is. With smoothing
// 0.5, an anchor at 0 and a recorded pose staying at 1, the anchor goes to 0.5 and then 0.75.
void TransformSmoother::SimplePath() {
    engine::SceneObject* anchor = SmoothedObject.get();
    if (anchor && skippedInitial &&
        engine::Angle(transform().rotation(), _lastRota) < angleThreshold) {
        engine::Transform& t = anchor->transform();
        t.SetRotation(engine::Slerp(t.rotation(), _lastRota, smoothing));
        t.SetPosition(engine::Lerp(t.position(), _lastPos, smoothing));
    }
    _lastRota = transform().rotation();
    _lastPos = transform().position();
    skippedInitial = true;
}

void TransformSmoother::FilterStep() {
    if (!hasHistory_) return;
    // Repeated here because SetSmoothingParameters stores the radius without a limit.
    smoothParams.fJitterRadius = std::max(kMinJitterRadius, smoothParams.fJitterRadius);
    const TRANSFORM_SMOOTH_PARAMETERS p = smoothParams;
    const Point raw(transform().position(), transform().rotation());
    const Point out = UpdatePoint(raw, raw, p);
    if (engine::SceneObject* anchor = SmoothedObject.get())
        anchor->transform().SetPositionAndRotation(out.Position, out.Rotation);
}

Point TransformSmoother::UpdatePoint(const Point&, const Point& raw,
                                     const TRANSFORM_SMOOTH_PARAMETERS& p) {
    DoubleExponentialFilterData& h = history_;
    const Point r0 = h.RawPoint, f0 = h.FilteredPoint, t0 = h.Trend;
    Point f, t;
    // With no earlier pose, the first step takes the raw pose with a zero trend, so its output is
    // the raw pose.
    if (h.FrameCount == 0) {
        f = raw;
        t = Point();
        h.FrameCount = 1;
    } else if (h.FrameCount == 1) {
        // The second step averages the two raw poses and uses neither fSmoothing nor the jitter
        // radius. With the default settings, raw x of 0 and then 0.1 gives f = 0.05 and a trend of
        // 0.6 * 0.05 = 0.03.
        f = Point::Scale(Point::Add(raw, r0), 0.5f);
        t = Point::Add(Point::Scale(Point::Subtract(f, f0), p.fCorrection),
                       Point::Scale(t0, 1 - p.fCorrection));
        h.FrameCount = 2;
    } else {
        const float d = (raw.Position - f0.Position).length();
        fDiff = d;
        Point j;
        // The weight comes from the distance between positions alone and is applied to the
        // rotation too. Within the radius, a small movement counts for little: at d = 0.15 and
        // radius 0.3, k is 0.5 and j lies halfway between the raw and the last filtered pose.
        const float k = d / p.fJitterRadius;
        if (d <= p.fJitterRadius) {
            j = Point::Add(Point::Scale(raw, k), Point::Scale(f0, 1 - k));
            engine::Log::Info(kJitterLog);
        } else {
            j = Point(raw.Position,
                      engine::Slerp(engine::Quat::Identity(), raw.Rotation, k) *
                          engine::Slerp(engine::Quat::Identity(), f0.Rotation, 1 - k));
        }
        // Higher fSmoothing trusts the extrapolated past more than the new pose. Continuing the
        // example with f0 and t0 at 0, raw x at 0.15 and the defaults, j = 0.075 gives f = 0.4 *
        // 0.075 = 0.03 and a trend of 0.6 * 0.03 = 0.018.
        f = Point::Add(Point::Scale(j, 1 - p.fSmoothing),
                       Point::Scale(Point::Add(f0, t0), p.fSmoothing));
        t = Point::Add(Point::Scale(Point::Subtract(f, f0), p.fCorrection),
                       Point::Scale(t0, 1 - p.fCorrection));
    }
    Point predicted = Point::Add(f, Point::Scale(t, p.fPrediction));
    const float e = (predicted.Position - raw.Position).length();
    fDiff = e;
    // Pulls the prediction back until it is fMaxDeviationRadius from the raw position. In the
    // example the prediction is 0.03 + 0.25 * 0.018 = 0.0345, so e = 0.1155 exceeds 0.1, c is
    // about 0.866 and the output is 0.05. A limit of 0 yields the raw pose.
    if (e > p.fMaxDeviationRadius) {
        const float c = p.fMaxDeviationRadius / e;
        predicted = Point::Add(Point::Scale(predicted, c), Point::Scale(raw, 1 - c));
    }
    h.RawPoint = raw;
    // Stores f rather than the predicted pose, so prediction and the deviation limit shape the
    // output without feeding into the next step.
    h.FilteredPoint = f;
    h.Trend = t;
    return predicted;
}

}  // namespace korvel
