#pragma once
// 4x4 float matrix, column-major (m[column * 4 + row]), for column vectors: p' = M * p.
// Projection matrices follow the GL clip convention (view space looks down -z, clip z in
// [-1, 1]); a left-handed camera's view matrix is Scale(1, 1, -1) * Inverse(cameraLocalToWorld).
#include <array>

#include "engine/math/quat.h"

namespace engine {

struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static constexpr Mat4 Identity() { return {}; }
    static constexpr Mat4 Zero() {
        Mat4 r;
        r.m.fill(0.0f);
        return r;
    }
    // Element at row r, column c.
    constexpr float& operator()(int r, int c) { return m[c * 4 + r]; }
    constexpr float operator()(int r, int c) const { return m[c * 4 + r]; }
    constexpr Vec4 Column(int c) const {
        return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]};
    }
    constexpr Vec4 Row(int r) const { return {m[r], m[4 + r], m[8 + r], m[12 + r]}; }
    const float* data() const { return m.data(); }

    // Translation, then rotation, then scale applied to a point: T * R * S.
    static Mat4 TRS(Vec3 translation, const Quat& rotation, Vec3 scale);
    static Mat4 Translate(Vec3 t);
    static Mat4 Rotate(const Quat& q);
    static Mat4 Scale(Vec3 s);
    // GL-style perspective projection; fovY in degrees.
    static Mat4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    // GL-style orthographic projection.
    static Mat4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Placement of an object at `from` whose forward (z) looks at `to` (a local-to-world matrix).
    static Mat4 LookAt(Vec3 from, Vec3 to, Vec3 up = Vec3::Up());

    Mat4 operator*(const Mat4& b) const;
    Vec4 operator*(Vec4 v) const;
    constexpr bool operator==(const Mat4&) const = default;

    // Transforms a point (with the perspective divide when w != 1).
    Vec3 MultiplyPoint(Vec3 p) const;
    // Transforms a point by the affine part only (no divide); faster for TRS matrices.
    Vec3 MultiplyPoint3x4(Vec3 p) const;
    // Transforms a direction (ignores translation).
    Vec3 MultiplyVector(Vec3 v) const;
    Mat4 Transposed() const;
    float Determinant() const;
    // Translation column.
    constexpr Vec3 GetPosition() const { return {m[12], m[13], m[14]}; }
    // Rotation of the (orthogonalised) upper 3x3, ignoring scale.
    Quat GetRotation() const;
    // Length of each of the three basis columns.
    Vec3 GetLossyScale() const;
};

// General inverse; the zero matrix when not invertible.
Mat4 Inverse(const Mat4& a);

}  // namespace engine
