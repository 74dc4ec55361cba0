#pragma once
// Point: a pose (position and unit rotation) and the pose arithmetic of the smoothing filter: a
// sum composes rotations, a difference composes with the inverse, a scaled pose turns its
// rotation part of the way from the identity (slerp, factor clamped to [0, 1]).
#include "engine/math/math.h"

namespace korvel {

struct Point {
    engine::Vec3 Position{0, 0, 0};
    engine::Quat Rotation = engine::Quat::Identity();

    Point() = default;
    Point(engine::Vec3 position, engine::Quat rotation) : Position(position), Rotation(rotation) {}

    // Position zero, identity rotation.
    void Reset() { *this = Point(); }

    static Point Add(const Point& a, const Point& b);
    static Point Subtract(const Point& a, const Point& b);
    static Point Scale(const Point& a, float s);
};

// The filter history of one target.
struct DoubleExponentialFilterData {
    Point RawPoint;       // raw pose of the previous step
    Point FilteredPoint;  // filtered pose of the previous step (before prediction)
    Point Trend;          // trend of the previous step
    int FrameCount = 0;   // 0 before the first step, 1 after it, 2 from the second on
};

// The five filter parameters, in this order.
struct TRANSFORM_SMOOTH_PARAMETERS {
    float fSmoothing = 0;
    float fCorrection = 0;
    float fPrediction = 0;
    float fJitterRadius = 0;
    float fMaxDeviationRadius = 0;
    bool operator==(const TRANSFORM_SMOOTH_PARAMETERS&) const = default;
};

}  // namespace korvel
