/*
 * Converts between anchor settings, local rectangles, world corners and screen points. Layout runs
 * from size to local rectangle to pivot position, and two inverse functions recover the size delta
 * and anchored position. Hit testing runs the other way: a screen point becomes a ray, the ray
 * meets the rectangle's plane, and the meeting point is compared with the rectangle in local
 * space. Nothing here keeps state.
 */
#include "engine/ui/rect_math.h"

#include <cmath>

namespace engine {

Vec2 RectSize(Vec2 parentSize, const RectLayout& l) {
    // A parent 200 wide with anchors 0.25 and 0.75 and a delta of -20 gives 200 * 0.5 - 20 = 80.
    // The result is not clamped, so a large negative delta gives a negative size.
    return {parentSize.x * (l.anchorMax.x - l.anchorMin.x) + l.sizeDelta.x,
            parentSize.y * (l.anchorMax.y - l.anchorMin.y) + l.sizeDelta.y};
}

Rect LocalRect(Vec2 parentSize, const RectLayout& l) {
    const Vec2 size = RectSize(parentSize, l);
    return {-l.pivot.x * size.x, -l.pivot.y * size.y, size.x, size.y};
}

namespace {
// The point of the parent's rectangle the anchored position counts from.
Vec2 AnchorReference(const Rect& parentRect, const RectLayout& l) {
    // The pivot picks a point between the anchors: anchors 0.2 and 0.6 with pivot 0.5 give 0.4,
    // which in a parent from -50 to 50 is x = -10.
    const Vec2 a{l.anchorMin.x + (l.anchorMax.x - l.anchorMin.x) * l.pivot.x,
                 l.anchorMin.y + (l.anchorMax.y - l.anchorMin.y) * l.pivot.y};
    return {parentRect.x + parentRect.width * a.x, parentRect.y + parentRect.height * a.y};
}
}  // namespace

Vec2 PivotPosition(const Rect& parentRect, const RectLayout& l) {
    return AnchorReference(parentRect, l) + l.anchoredPosition;
}

Vec2 AnchoredPositionFor(const Rect& parentRect, const RectLayout& l, Vec2 pivotPosition) {
    return pivotPosition - AnchorReference(parentRect, l);
}

Vec2 SizeDeltaFor(Vec2 parentSize, const RectLayout& l, Vec2 size) {
    return {size.x - parentSize.x * (l.anchorMax.x - l.anchorMin.x),
            size.y - parentSize.y * (l.anchorMax.y - l.anchorMin.y)};
}

std::array<Vec3, 4> WorldCorners(const Mat4& m, const Rect& r) {
    return {
        m.MultiplyPoint3x4({r.xMin(), r.yMin(), 0}), m.MultiplyPoint3x4({r.xMin(), r.yMax(), 0}),
        m.MultiplyPoint3x4({r.xMax(), r.yMax(), 0}), m.MultiplyPoint3x4({r.xMax(), r.yMin(), 0})};
}

std::optional<Vec3> WorldToScreenPoint(const UiCameraView& c, Vec3 world) {
    const Vec4 clip = c.worldToClip * Vec4(world, 1);
    // Refused before the division: w near zero would blow up, and a negative w would mirror the
    // point onto the screen.
    if (clip.w <= 1e-6f) return std::nullopt;
    const float nx = clip.x / clip.w, ny = clip.y / clip.w;
    return Vec3{c.pixelRect.x + (nx * 0.5f + 0.5f) * c.pixelRect.width,
                c.pixelRect.y + (ny * 0.5f + 0.5f) * c.pixelRect.height, clip.w};
}

Ray ScreenPointToRay(const UiCameraView& c, Vec2 screen) {
    const Mat4 inv = Inverse(c.worldToClip);
    // Maps the viewport to -1..1, so the viewport needs a non-zero width and height. In one 800
    // wide starting at 0, x = 600 gives 0.5.
    const float nx = (screen.x - c.pixelRect.x) / c.pixelRect.width * 2 - 1;
    const float ny = (screen.y - c.pixelRect.y) / c.pixelRect.height * 2 - 1;
    auto unproject = [&](float nz) {
        const Vec4 p = inv * Vec4(nx, ny, nz, 1);
        return p.xyz() / p.w;
    };
    const Vec3 nearPoint = unproject(-1), farPoint = unproject(1);
    return Ray(nearPoint, farPoint - nearPoint);
}

std::optional<Vec2> ScreenPointToLocalPoint(const Mat4& localToWorld, Vec2 screen,
                                            const UiCameraView* camera) {
    // Without a camera the ray runs along +z through the pixel, so x and y stay the screen
    // position on an unrotated plane.
    const Ray ray = camera ? ScreenPointToRay(*camera, screen)
                           : Ray(Vec3(screen.x, screen.y, -1e5f), Vec3(0, 0, 1));
    const Vec3 origin = localToWorld.MultiplyPoint3x4({0, 0, 0});
    const Vec3 normal = localToWorld.MultiplyVector({0, 0, 1}).normalized();
    const float denom = Dot(normal, ray.direction);
    if (std::fabs(denom) < 1e-6f) return std::nullopt;  // seen edge-on
    const float t = Dot(normal, origin - ray.origin) / denom;
    // The overlay ray's start is arbitrary, so a negative t is accepted there; with a camera it
    // would be a point before the ray's start.
    if (camera && t < 0) return std::nullopt;
    const Vec3 local = Inverse(localToWorld).MultiplyPoint3x4(ray.GetPoint(t));
    return Vec2{local.x, local.y};
}

bool RectContainsScreenPoint(const Mat4& localToWorld, const Rect& localRect, Vec2 screen,
                             const UiCameraView* camera) {
    const auto p = ScreenPointToLocalPoint(localToWorld, screen, camera);
    // Edges count as inside on all four sides, so two rectangles that touch both contain a point
    // on the shared edge.
    return p && p->x >= localRect.xMin() && p->x <= localRect.xMax() && p->y >= localRect.yMin() &&
           p->y <= localRect.yMax();
}

}  // namespace engine
