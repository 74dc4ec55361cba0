/*
 * Creates, converts and blends rotations held as quaternions. Directions and axes are normalised
 * on entry, and degenerate input mostly falls back to the identity instead of dividing by zero.
 * LookRotation builds an orthonormal basis and passes it to FromBasis, while the interpolations
 * first flip one operand onto the shorter arc, since q and -q are the same rotation. RotateTowards
 * combines Angle with SlerpUnclamped.
 */
#include "engine/math/quat.h"

#include <cmath>

#include "engine/math/mat4.h"

namespace engine {

Quat Quat::AngleAxis(float degrees, Vec3 axis) {
    Vec3 n = axis.normalized();
    // Vec3::normalized returns exact zero for a near-zero axis, so the exact comparison is enough.
    if (n.sqrLength() == 0.0f) return Identity();
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    // Y * X * Z, written out.
    float hx = xDeg * kDeg2Rad * 0.5f, hy = yDeg * kDeg2Rad * 0.5f, hz = zDeg * kDeg2Rad * 0.5f;
    float sx = std::sin(hx), cx = std::cos(hx);
    float sy = std::sin(hy), cy = std::cos(hy);
    float sz = std::sin(hz), cz = std::cos(hz);
    return {cy * sx * cz + sy * cx * sz, sy * cx * cz - cy * sx * sz, cy * cx * sz - sy * sx * cz,
            cy * cx * cz + sy * sx * sz};
}

Vec3 Quat::EulerAngles() const {
    Quat q = normalized();
    // Rotation matrix elements needed for the Y-X-Z decomposition (row, column).
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    float sx = Clamp(-m12, -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    // Both atan2 calls have arguments scaled by cos(x), which cancels until x nears 90 degrees and
    // both arguments vanish.
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m02, m22);
        z = std::atan2(m10, m11);
    } else {
        // Gimbal lock: fold the roll into the yaw.
        z = 0;
        // At x = 90 only y - z can be recovered, so Euler(90, 30, 10) reads back as about (90, 20,
        // 0).
        y = std::atan2(-m20, m00);
    }
    return {WrapAngle360(x * kRad2Deg), WrapAngle360(y * kRad2Deg), WrapAngle360(z * kRad2Deg)};
}

void Quat::ToAngleAxis(float& degrees, Vec3& axis) const {
    Quat q = normalized();
    // A non-negative w keeps the angle within 180 degrees: 270 about up comes back as 90 about
    // down.
    if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    float s = std::sqrt(std::max(0.0f, 1 - q.w * q.w));
    degrees = 2 * std::acos(Clamp(q.w, -1.0f, 1.0f)) * kRad2Deg;
    // With almost no rotation the axis is undefined, so a fixed unit axis stands in.
    axis = s < 1e-6f ? Vec3::Right() : Vec3{q.x / s, q.y / s, q.z / s};
}

Quat Quat::normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-12f) return Identity();
    return {x / l, y / l, z / l, w / l};
}

namespace {

// Quaternion of an orthonormal basis given as columns.
Quat FromBasis(Vec3 c0, Vec3 c1, Vec3 c2) {
    float m00 = c0.x, m10 = c0.y, m20 = c0.z;
    float m01 = c1.x, m11 = c1.y, m21 = c1.z;
    float m02 = c2.x, m12 = c2.y, m22 = c2.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch divides by four times a component whose size is at least about 0.5, which keeps
    // the division accurate. The identity has trace 3, so s = 4 and w = 1; a half turn about y has
    // trace -1 and takes the m11 branch, giving y = 1.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

}  // namespace

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.sqrLength() == 0.0f) return Identity();
    Vec3 r = Cross(up, f);
    if (r.sqrLength() < 1e-10f) {
        // Forward parallel to up: any right axis perpendicular to forward will do.
        r = Cross(std::fabs(f.x) < 0.9f ? Vec3::Right() : Vec3::Forward(), f);
        // This second cross product leaves the reference axis with its part along f removed. For f
        // = (0, 1, 0) the result is (1, 0, 0).
        r = Cross(f, r);
    }
    r = r.normalized();
    // Already unit length, because f and r are perpendicular unit vectors.
    Vec3 u = Cross(f, r);
    return FromBasis(r, u, f);
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
    Vec3 a = from.normalized(), b = to.normalized();
    if (a.sqrLength() == 0.0f || b.sqrLength() == 0.0f) return Identity();
    float d = Dot(a, b);
    // For opposite directions both the cross product and 1 + d vanish, so a half turn about a
    // perpendicular axis is built instead. Up replaces right when a lies along x.
    if (d < -0.999999f) {
        Vec3 axis = Cross(Vec3::Right(), a);
        if (axis.sqrLength() < 1e-6f) axis = Cross(Vec3::Up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vec3 c = Cross(a, b);
    // The cross product has length sin(angle) and w is 1 + cos(angle); their ratio is the tangent
    // of the half angle, so normalising gives the rotation without trigonometry.
    return Quat{c.x, c.y, c.z, 1 + d}.normalized();
}

Quat Inverse(const Quat& q) {
    float n = Dot(q, q);
    if (n < 1e-12f) return Quat::Identity();
    // Dividing by the squared length makes q * Inverse(q) the identity even for a non-unit q.
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

float Angle(const Quat& a, const Quat& b) {
    // The absolute value makes q and -q measure as zero degrees apart.
    float d = std::fabs(Dot(a.normalized(), b.normalized()));
    return d >= 1.0f ? 0.0f : 2.0f * std::acos(d) * kRad2Deg;
}

// Expects unit inputs, as cosTheta is used as a cosine. Values of t outside [0, 1] continue along
// the same arc.
Quat SlerpUnclamped(const Quat& a, const Quat& bIn, float t) {
    Quat b = bIn;
    float cosTheta = Dot(a, b);
    if (cosTheta < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosTheta = -cosTheta;
    }
    float wa, wb;
    // Near-equal inputs make sin(theta) tiny, so plain linear weights replace the division by it.
    if (cosTheta > 0.9995f) {
        wa = 1 - t;
        wb = t;
    } else {
        float theta = std::acos(cosTheta);
        float s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .normalized();
}

Quat Slerp(const Quat& a, const Quat& b, float t) {
    return SlerpUnclamped(a, b, Clamp01(t));
}

// Cheaper than Slerp, but the turning speed varies along the way.
Quat Lerp(const Quat& a, const Quat& bIn, float t) {
    t = Clamp01(t);
    Quat b = Dot(a, bIn) < 0 ? Quat{-bIn.x, -bIn.y, -bIn.z, -bIn.w} : bIn;
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                a.w + (b.w - a.w) * t}
        .normalized();
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = Angle(from, to);
    // Avoids dividing by zero below. For rotations 90 degrees apart and maxDegrees = 30, t is 1/3.
    if (angle == 0.0f) return to;
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

bool Approximately(const Quat& a, const Quat& b, float toleranceDegrees) {
    return Angle(a, b) <= toleranceDegrees;
}

}  // namespace engine
