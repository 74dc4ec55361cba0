#pragma once
// A half-line from an origin along a unit direction.
#include "engine/math/vec.h"

namespace engine {

struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};

    constexpr Ray() = default;
    // The direction is normalised.
    Ray(Vec3 o, Vec3 d) : origin(o), direction(d.normalized()) {}
    // The point at `distance` along the ray.
    constexpr Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A plane through the points p with Dot(normal, p) + distance == 0.
struct Plane {
    Vec3 normal{0, 1, 0};
    float distance = 0;

    constexpr Plane() = default;
    // The plane with (normalised) `normal` through `point`.
    Plane(Vec3 n, Vec3 point) : normal(n.normalized()), distance(-Dot(normal, point)) {}
    // Intersects the ray; false when parallel or behind the origin. `enter` is the distance.
    bool Raycast(const Ray& ray, float& enter) const;
    float GetDistanceToPoint(Vec3 p) const { return Dot(normal, p) + distance; }
};

}  // namespace engine
