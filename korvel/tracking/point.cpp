/*
 * Combines poses by treating position and rotation separately.
 */
#include "korvel/tracking/point.h"

namespace korvel {

Point Point::Add(const Point& a, const Point& b) {
    return {a.Position + b.Position, a.Rotation * b.Rotation};
}

Point Point::Subtract(const Point& a, const Point& b) {
    // Multiplying by the inverse on the right undoes Add: adding b and then subtracting it gives a
    // back.
    return {a.Position - b.Position, a.Rotation * engine::Inverse(b.Rotation)};
}

Point Point::Scale(const Point& a, float s) {
    // A factor of 0.5 halves the offset and turns half as far.
    return {a.Position * s, engine::Slerp(engine::Quat::Identity(), a.Rotation, s)};
}

}  // namespace korvel
