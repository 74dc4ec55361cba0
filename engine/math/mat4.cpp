/*
 * Builds, combines, applies and takes apart 4x4 transforms, and intersects a ray with a plane.
 * Builders that set only some elements start from a default Mat4, which is the identity, while
 * those that accumulate or need an empty last diagonal element start from Zero(). Rotation work is
 * handed to Quat: LookAt and GetRotation both go through Quat::LookRotation. Determinant and
 * Inverse share one cofactor routine, so they agree on the determinant.
 */
#include "engine/math/mat4.h"

#include <cmath>

#include "engine/math/ray.h"

namespace engine {

Mat4 Mat4::Translate(Vec3 t) {
    Mat4 r;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

// Normalising first keeps the result a pure rotation even when the input has drifted from unit
// length; a zero quaternion becomes the identity. A 90 degree turn about y has yy = wy = 0.5, so
// r(0, 2) = 1 and r(2, 0) = -1, and forward (0, 0, 1) maps to right (1, 0, 0).
Mat4 Mat4::Rotate(const Quat& qIn) {
    Quat q = qIn.normalized();
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Mat4 r;
    r(0, 0) = 1 - 2 * (yy + zz);
    r(0, 1) = 2 * (xy - wz);
    r(0, 2) = 2 * (xz + wy);
    r(1, 0) = 2 * (xy + wz);
    r(1, 1) = 1 - 2 * (xx + zz);
    r(1, 2) = 2 * (yz - wx);
    r(2, 0) = 2 * (xz - wy);
    r(2, 1) = 2 * (yz + wx);
    r(2, 2) = 1 - 2 * (xx + yy);
    return r;
}

Mat4 Mat4::Scale(Vec3 s) {
    Mat4 r;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    return r;
}

Mat4 Mat4::TRS(Vec3 t, const Quat& q, Vec3 s) {
    Mat4 r = Rotate(q);
    // Scaling the columns equals multiplying by a scale matrix on the right, without a full
    // product. The translation is written afterwards, so it stays unscaled.
    for (int row = 0; row < 3; ++row) {
        r(row, 0) *= s.x;
        r(row, 1) *= s.y;
        r(row, 2) *= s.z;
    }
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

// Needs n != f and a non-zero aspect, since both are divided by. With n = 1 and f = 3, r(2, 2) =
// -2 and r(2, 3) = -3: a point at z = -1 gets z/w = -1/1 = -1, and one at z = -3 gets 3/3 = 1.
Mat4 Mat4::Perspective(float fovYDeg, float aspect, float n, float f) {
    float c = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
    Mat4 r = Zero();
    r(0, 0) = c / aspect;
    r(1, 1) = c;
    r(2, 2) = -(f + n) / (f - n);
    r(2, 3) = -2.0f * f * n / (f - n);
    // Puts -z into w, which the later divide uses for foreshortening; r(3, 3) must stay 0 for
    // this.
    r(3, 2) = -1.0f;
    return r;
}

Mat4 Mat4::Ortho(float l, float rgt, float b, float t, float n, float f) {
    Mat4 r;
    r(0, 0) = 2.0f / (rgt - l);
    r(1, 1) = 2.0f / (t - b);
    r(2, 2) = -2.0f / (f - n);
    // Shifts the scaled range so its centre lands on 0. With l = 0 and rgt = 800, x = 0 gives -1
    // and x = 800 gives 2 - 1 = 1.
    r(0, 3) = -(rgt + l) / (rgt - l);
    r(1, 3) = -(t + b) / (t - b);
    r(2, 3) = -(f + n) / (f - n);
    return r;
}

Mat4 Mat4::LookAt(Vec3 from, Vec3 to, Vec3 up) {
    // When from and to coincide, LookRotation returns the identity, so only the translation
    // remains.
    return TRS(from, Quat::LookRotation(to - from, up), Vec3::One());
}

// The right operand acts first: (a * b) * v equals a * (b * v) up to rounding. Each result column
// is a sum of this matrix's columns weighted by the matching column of b.
Mat4 Mat4::operator*(const Mat4& b) const {
    Mat4 r = Zero();
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) {
            float bk = b.m[c * 4 + k];
            for (int row = 0; row < 4; ++row) r.m[c * 4 + row] += m[k * 4 + row] * bk;
        }
    return r;
}

Vec4 Mat4::operator*(Vec4 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
            m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
            m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
    Vec4 r = *this * Vec4(p, 1.0f);
    // A w of 0 has no finite point to divide down to, so x, y and z are returned as they are.
    if (r.w != 0.0f && r.w != 1.0f) return {r.x / r.w, r.y / r.w, r.z / r.w};
    return {r.x, r.y, r.z};
}

Vec3 Mat4::MultiplyPoint3x4(Vec3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Scale still applies, so a unit vector may come back with another length.
Vec3 Mat4::MultiplyVector(Vec3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Mat4 Mat4::Transposed() const {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r(i, j) = (*this)(j, i);
    return r;
}

// Lengths carry no sign, so a scale of -2 on an axis is reported as 2.
Vec3 Mat4::GetLossyScale() const {
    return {Column(0).xyz().length(), Column(1).xyz().length(), Column(2).xyz().length()};
}

Quat Mat4::GetRotation() const {
    // Column 0 is not read: LookRotation rebuilds the right axis from the other two, which also
    // removes scale and shear. A mirrored x axis therefore doesn't show in the result.
    Vec3 f = Column(2).xyz(), u = Column(1).xyz();
    return Quat::LookRotation(f, u);
}

namespace {

// Cofactor expansion of a 4x4 matrix; returns the determinant and fills inv with the adjugate.
float Adjugate(const float* a, float* inv) {
    // The cofactors are stored already transposed, so dividing inv by the determinant gives the
    // inverse in the same layout as a. The two arrays must not overlap, because a is read until
    // the last line.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along a[0] to a[3], reusing cofactors computed above.
    return a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
}

}  // namespace

float Mat4::Determinant() const {
    float inv[16];
    return Adjugate(m.data(), inv);
}

Mat4 Inverse(const Mat4& a) {
    Mat4 r;
    float det = Adjugate(a.m.data(), r.m.data());
    // The cutoff is absolute, so very small scales count as singular too: a uniform scale of 1e-7
    // has determinant 1e-21 and yields the zero matrix.
    if (std::fabs(det) < 1e-20f) return Mat4::Zero();
    float s = 1.0f / det;
    for (float& v : r.m) v *= s;
    return r;
}

// Puts origin + direction * t into the plane equation and solves for t. From (0, 5, 0) looking
// down at the plane y = 0, denom = -1 and num = -5, so enter = 5.
bool Plane::Raycast(const Ray& ray, float& enter) const {
    float denom = Dot(ray.direction, normal);
    float num = -Dot(ray.origin, normal) - distance;
    if (std::fabs(denom) < 1e-7f) {
        enter = 0;
        return false;
    }
    enter = num / denom;
    // A plane behind the origin returns false but still leaves its negative distance in enter. An
    // origin lying on the plane gives 0, which is also no hit.
    return enter > 0;
}

}  // namespace engine
