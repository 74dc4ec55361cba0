#pragma once
// An axis-aligned box (centre and half-size), the bounds of meshes and renderers.
#include <algorithm>

#include "engine/gfx/math_types.h"

namespace engine {

struct Bounds {
    Vec3 center{0, 0, 0};
    Vec3 extents{0, 0, 0};

    Vec3 size() const { return extents * 2.0f; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    // A box from its two corners.
    static Bounds FromMinMax(const Vec3& lo, const Vec3& hi) {
        return Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }
    // Grows the box to hold `p`.
    void Encapsulate(const Vec3& p) {
        const Vec3 lo = min(), hi = max();
        *this = FromMinMax(Vec3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)},
                           Vec3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)});
    }
    bool Contains(const Vec3& p) const {
        const Vec3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z &&
               p.z <= hi.z;
    }
};

}  // namespace engine
