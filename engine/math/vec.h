/*
 * Provides small float vector value types and the free functions that work on them, the base for
 * the quaternion, matrix, ray and rectangle types. Arithmetic works per component and returns new
 * values, while the compound operators change the left operand and return it. The normalized
 * methods return exact zero for very short input, and callers such as Quat::LookRotation detect
 * that with sqrLength() == 0. The clamped interpolations get their limits from Clamp01.
 */
#pragma once
// 2-, 3- and 4-component float vectors. Left-handed space: x right, y up, z forward.
#include <cmath>

#include "engine/math/mathf.h"

namespace engine {

struct Vec2 {
    float x = 0, y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vec2 Zero() { return {0, 0}; }
    static constexpr Vec2 One() { return {1, 1}; }

    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    // No check for zero: dividing by 0 gives infinities or NaN, so callers test the divisor first,
    // as normalized does.
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vec2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    // Compares exactly, without tolerance, so results that differ only by rounding are unequal,
    // and a NaN component makes a vector unequal to itself.
    constexpr bool operator==(const Vec2&) const = default;
    // Any index other than 0 selects y; there is no range check.
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }

    float length() const { return std::sqrt(x * x + y * y); }
    // Skips the square root, which is enough for zero tests and for comparing lengths.
    constexpr float sqrLength() const { return x * x + y * y; }
    // Unit vector in the same direction; zero for a (near) zero vector.
    Vec2 normalized() const {
        float l = length();
        return l > 1e-5f ? *this / l : Zero();
    }
};
inline constexpr Vec2 operator*(float s, Vec2 v) {
    return v * s;
}
inline constexpr float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline float Distance(Vec2 a, Vec2 b) {
    return (a - b).length();
}
inline constexpr Vec2 Scale(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}
// Clamping t keeps the result on the segment: t = 1.5 ends at b, and t = -1 stays at a.
inline constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) {
    t = Clamp01(t);
    return a + (b - a) * t;
}
// Extrapolates outside [0, 1]: from (0, 0) to (10, 0), t = 1.5 gives (15, 0).
inline constexpr Vec2 LerpUnclamped(Vec2 a, Vec2 b, float t) {
    return a + (b - a) * t;
}

struct Vec3 {
    float x = 0, y = 0, z = 0;

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vec2 converts silently wherever a Vec3 is expected, with z = 0.
    constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Down() { return {0, -1, 0}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Left() { return {-1, 0, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static constexpr Vec3 Back() { return {0, 0, -1}; }

    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(Vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vec3& operator-=(Vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vec3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vec3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    constexpr bool operator==(const Vec3&) const = default;
    // Index 0 is x and 1 is y; any other value falls through to z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr Vec2 xy() const { return {x, y}; }

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float sqrLength() const { return x * x + y * y + z * z; }
    // Unit vector in the same direction; zero for a (near) zero vector.
    Vec3 normalized() const {
        float l = length();
        // The divisor is above 1e-5 here, so the quotient can't blow up. A vector of length 1e-5
        // or less loses its direction.
        return l > 1e-5f ? *this / l : Zero();
    }
};
inline constexpr Vec3 operator*(float s, Vec3 v) {
    return v * s;
}
inline constexpr float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Cross product; in the left-handed frame Cross(Up, Forward) == Right.
inline constexpr Vec3 Cross(Vec3 a, Vec3 b) {
    // Order matters: swapping the operands negates the result. Cross(Right, Up) gives (0, 0, 1),
    // which is Forward. The length is |a| |b| sin(angle), so parallel or zero inputs give a zero
    // vector, which Quat::LookRotation checks for.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Distance(Vec3 a, Vec3 b) {
    return (a - b).length();
}
// Component-wise product.
inline constexpr Vec3 Scale(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
// Chosen per component, so the result may equal neither input: Min of (1, 5, 2) and (3, 4, 2) is
// (1, 4, 2).
inline constexpr Vec3 Min(Vec3 a, Vec3 b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
inline constexpr Vec3 Max(Vec3 a, Vec3 b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}
inline constexpr Vec3 Lerp(Vec3 a, Vec3 b, float t) {
    t = Clamp01(t);
    return a + (b - a) * t;
}
inline constexpr Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) {
    return a + (b - a) * t;
}
// Unsigned angle in degrees between two directions (0 when either is zero).
inline float Angle(Vec3 a, Vec3 b) {
    // Multiplying the squared lengths first gives |a| |b| with one square root, and neither input
    // needs to be unit length.
    float d = std::sqrt(a.sqrLength() * b.sqrLength());
    if (d < 1e-15f) return 0.0f;
    // Rounding can put the cosine of parallel vectors just above 1, where acos would return NaN.
    return std::acos(Clamp(Dot(a, b) / d, -1.0f, 1.0f)) * kRad2Deg;
}
// Moves current toward target by at most maxDistance.
inline Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
    Vec3 d = target - current;
    float l = d.length();
    // Returning target itself when it is within reach prevents overshoot and lets callers land on
    // it exactly. The zero test also protects the division below when maxDistance is negative.
    if (l <= maxDistance || l == 0.0f) return target;
    // From (0, 0, 0) toward (10, 0, 0) with maxDistance = 3, this gives (3, 0, 0). A negative
    // maxDistance moves away from target.
    return current + d / l * maxDistance;
}
// The part of v along a (non-zero) direction.
inline Vec3 Project(Vec3 v, Vec3 onNormal) {
    float s = onNormal.sqrLength();
    // Dividing by the squared length means onNormal need not be unit length: projecting (3, 4, 0)
    // onto (2, 0, 0) gives 6 / 4 = 1.5 times onNormal, or (3, 0, 0). A near-zero onNormal yields
    // zero.
    return s < 1e-15f ? Vec3::Zero() : onNormal * (Dot(v, onNormal) / s);
}

// Serves as a homogeneous coordinate for Mat4 as well as a plain four-component value. Unlike in
// Quat, w defaults to 0.
struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // The choice of w decides whether a matrix's translation column applies: Mat4::MultiplyPoint
    // passes 1 to include it, and 0 would leave it out.
    constexpr Vec4(Vec3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    static constexpr Vec4 Zero() { return {0, 0, 0, 0}; }
    static constexpr Vec4 One() { return {1, 1, 1, 1}; }

    constexpr Vec4 operator+(Vec4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vec4 operator-(Vec4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vec4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vec4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    constexpr Vec4& operator+=(Vec4 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
    constexpr bool operator==(const Vec4&) const = default;
    // Any index outside 0 to 2 selects w.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    // Drops w without dividing by it; the perspective divide is left to the caller.
    constexpr Vec3 xyz() const { return {x, y, z}; }

    float length() const { return std::sqrt(x * x + y * y + z * z + w * w); }
    constexpr float sqrLength() const { return x * x + y * y + z * z + w * w; }
    // The length includes w, so this is not the way to normalise only the x, y, z part.
    Vec4 normalized() const {
        float l = length();
        return l > 1e-5f ? *this / l : Zero();
    }
};
inline constexpr Vec4 operator*(float s, Vec4 v) {
    return v * s;
}
inline constexpr float Dot(Vec4 a, Vec4 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// Blends w along with the other components.
inline constexpr Vec4 Lerp(Vec4 a, Vec4 b, float t) {
    t = Clamp01(t);
    return a + (b - a) * t;
}
inline constexpr Vec4 LerpUnclamped(Vec4 a, Vec4 b, float t) {
    return a + (b - a) * t;
}

}  // namespace engine
