#pragma once
// UI rectangle maths as pure functions: anchors, pivot, anchored position and size give a
// rectangle inside the parent's; corners, and screen <-> local point conversion with or without
// a camera.
#include <array>
#include <optional>

#include "engine/math/mat4.h"
#include "engine/math/ray.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"

namespace engine {

// The settings of a UI rectangle relative to its parent's rectangle. Anchors are fractions of the
// parent's rectangle; `sizeDelta` is the size beyond the anchors' span; `anchoredPosition` moves
// the pivot from its anchor reference point.
struct RectLayout {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec2 pivot{0.5f, 0.5f};
    bool operator==(const RectLayout&) const = default;
};

// A camera as the UI sees it: world to clip space and the viewport in screen pixels.
struct UiCameraView {
    Mat4 worldToClip;       // projection x view
    Rect pixelRect;         // viewport in screen pixels (origin bottom-left)
    Vec3 forward{0, 0, 1};  // the camera's viewing direction in world space
};

// The rectangle's size for a parent rectangle of `parentSize`.
Vec2 RectSize(Vec2 parentSize, const RectLayout& layout);
// The rectangle in its own local space (origin at the pivot).
Rect LocalRect(Vec2 parentSize, const RectLayout& layout);
// Where the pivot sits in the parent's local space, given the parent's local rectangle.
Vec2 PivotPosition(const Rect& parentRect, const RectLayout& layout);
// The anchored position that puts the pivot at `pivotPosition` in the parent's local space.
Vec2 AnchoredPositionFor(const Rect& parentRect, const RectLayout& layout, Vec2 pivotPosition);
// The size delta that gives the rectangle `size` (the inverse of RectSize).
Vec2 SizeDeltaFor(Vec2 parentSize, const RectLayout& layout, Vec2 size);

// The four corners of a local rectangle in world space: bottom-left, top-left, top-right,
// bottom-right.
std::array<Vec3, 4> WorldCorners(const Mat4& localToWorld, const Rect& localRect);

// Screen point of a world point through a camera (z = distance along the camera's view, in
// clip w units); none when the point is behind the camera.
std::optional<Vec3> WorldToScreenPoint(const UiCameraView& camera, Vec3 world);
// The ray from the camera through a screen point.
Ray ScreenPointToRay(const UiCameraView& camera, Vec2 screen);
// The point of the rectangle's plane under a screen point, in the rectangle's local space. With no
// camera (an overlay canvas) world space is screen pixels. None when the plane is not hit.
std::optional<Vec2> ScreenPointToLocalPoint(const Mat4& localToWorld, Vec2 screen,
                                            const UiCameraView* camera);
// True when the screen point falls inside the local rectangle.
bool RectContainsScreenPoint(const Mat4& localToWorld, const Rect& localRect, Vec2 screen,
                             const UiCameraView* camera);

}  // namespace engine
