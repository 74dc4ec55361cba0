#pragma once
// Rotation quaternion (x, y, z, w). Euler angles are in degrees and applied in the order Z, X, Y
// (roll, then pitch, then yaw): Euler(x, y, z) == AngleAxis(y, Up) * AngleAxis(x, Right) *
// AngleAxis(z, Forward). Positive angles turn clockwise looking along the axis (left-handed).
#include "engine/math/vec.h"

namespace engine {

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat Identity() { return {0, 0, 0, 1}; }
    // Rotation from Euler angles in degrees, applied Z, then X, then Y.
    static Quat Euler(float xDeg, float yDeg, float zDeg);
    static Quat Euler(Vec3 deg) { return Euler(deg.x, deg.y, deg.z); }
    // Rotation of `degrees` around `axis` (need not be unit length).
    static Quat AngleAxis(float degrees, Vec3 axis);
    // Rotation whose forward (z) is `forward` and whose up is as close to `up` as possible.
    // A zero forward gives the identity; a forward parallel to up picks a stable right axis.
    static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());
    // Shortest rotation turning direction `from` onto direction `to`.
    static Quat FromToRotation(Vec3 from, Vec3 to);

    // Euler angles in degrees, each in [0, 360), such that Euler(EulerAngles()) == *this.
    Vec3 EulerAngles() const;
    // Angle in degrees and unit axis of this rotation.
    void ToAngleAxis(float& degrees, Vec3& axis) const;

    constexpr Quat operator*(const Quat& b) const {
        return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
                w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
    }
    // Rotates a vector.
    constexpr Vec3 operator*(Vec3 v) const {
        // v + 2w (q x v) + 2 q x (q x v)
        Vec3 q{x, y, z};
        Vec3 t = Cross(q, v) * 2.0f;
        return v + t * w + Cross(q, t);
    }
    constexpr bool operator==(const Quat&) const = default;

    Quat normalized() const;
};

inline constexpr float Dot(const Quat& a, const Quat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// Inverse rotation (conjugate of the normalised quaternion).
Quat Inverse(const Quat& q);
// Angle in degrees between two rotations (0..180).
float Angle(const Quat& a, const Quat& b);
// Spherical interpolation along the shortest path, t clamped to [0, 1].
Quat Slerp(const Quat& a, const Quat& b, float t);
Quat SlerpUnclamped(const Quat& a, const Quat& b, float t);
// Normalised linear interpolation along the shortest path, t clamped.
Quat Lerp(const Quat& a, const Quat& b, float t);
// Rotates `from` toward `to` by at most maxDegrees.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
// True when both describe the same rotation within a small tolerance (q and -q are equal).
bool Approximately(const Quat& a, const Quat& b, float toleranceDegrees = 1e-2f);

}  // namespace engine
