#pragma once
// The UI rectangle: the transform of a UI element. Anchors (fractions of the parent's rectangle),
// pivot, anchored position and size delta give the element's rectangle; the transform's local
// position is kept at the pivot's place in the parent. Moving the local position (an animation,
// a tween) moves the anchored position with it.
#include <array>
#include <cstdint>

#include "engine/scene/scene_object.h"
#include "engine/ui/rect_math.h"

namespace engine {

class UIRect : public Transform {
    KORVEL_TYPE(UIRect, Transform);

    UIRect();
    ~UIRect() override;
    // True when a rectangle was created or re-parented since the last full layout pass.
    static bool LayoutPending();
    static void ClearLayoutPending();
    // A number that moves whenever any rectangle's size or place in its parent may have changed
    // (anchors, size, pivot, root size, a new or re-parented rectangle); moving the anchored
    // position does not count. rect() keeps its answer until it moves.
    static std::uint64_t LayoutVersion();

    Vec2 anchorMin() const { return layout_.anchorMin; }
    Vec2 anchorMax() const { return layout_.anchorMax; }
    Vec2 anchoredPosition() const { return layout_.anchoredPosition; }
    Vec2 sizeDelta() const { return layout_.sizeDelta; }
    Vec2 pivot() const { return layout_.pivot; }
    const RectLayout& layout() const { return layout_; }
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetAnchoredPosition(Vec2 v);
    void SetSizeDelta(Vec2 v);
    // Changes the pivot; the rectangle moves around the new pivot (the position stays).
    void SetPivot(Vec2 v);
    void SetLayout(const RectLayout& layout);
    // Sets the width or height while keeping the anchors (axis 0: horizontal, 1: vertical).
    void SetSizeWithCurrentAnchors(int axis, float size);

    // The rectangle in local space (origin at the pivot); kept until LayoutVersion() moves.
    Rect rect() const;
    // The parent's rectangle in the parent's local space ((0,0,0,0) without a UI parent).
    Rect parentRect() const;
    // Corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vec3, 4> GetWorldCorners() const { return WorldCorners(localToWorld(), rect()); }
    void GetWorldCorners(std::array<Vec3, 4>& out) const { out = GetWorldCorners(); }
    // Corners in local space, same order.
    std::array<Vec3, 4> GetLocalCorners() const { return WorldCorners(Mat4::Identity(), rect()); }

    // Puts the local position at the pivot's place in the parent's rectangle, here and below.
    void ApplyLayout();
    // For the canvas: the rectangle's size when it has no UI parent (the screen size in canvas
    // units for screen canvases).
    void SetRootSize(Vec2 size);

  protected:
    void OnLocalPoseChanged() override;
    void OnParentChanged() override;

  private:
    void PlaceSelf();
    void ApplyChildren();

    RectLayout layout_;
    Vec2 rootSize_{0, 0};
    bool hasRootSize_ = false;
    bool placing_ = false;
    mutable Rect rect_;  // rect() as of rectVersion_
    mutable std::uint64_t rectVersion_ = 0;
};

}  // namespace engine
