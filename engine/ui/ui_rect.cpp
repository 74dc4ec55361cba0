#include "engine/ui/ui_rect.h"

#include "engine/ui/type_cast.h"
#include "engine/ui/ui_change.h"

namespace engine {

namespace {
// Set by new or re-parented rectangles: the canvases then lay out everything once. Setters
// cascade to the children themselves, so unchanged frames need no layout walk.
bool gLayoutPending = true;
// Moves on every change that can resize a rectangle; rect() answers from its copy until then.
std::uint64_t gLayoutVersion = 1;
void LayoutChanged() {
    ++gLayoutVersion;
    MarkUiChanged();
}
const UIRect* UiParent(const Transform& t) {
    return As<UIRect>(static_cast<const Object*>(t.parent()));
}
}  // namespace

UIRect::UIRect() {
    gLayoutPending = true;
    LayoutChanged();
}
UIRect::~UIRect() {
    LayoutChanged();
}
std::uint64_t UIRect::LayoutVersion() {
    return gLayoutVersion;
}
bool UIRect::LayoutPending() {
    return gLayoutPending;
}
void UIRect::ClearLayoutPending() {
    gLayoutPending = false;
}

Rect UIRect::parentRect() const {
    if (const UIRect* p = UiParent(*this)) return p->rect();
    return {};
}

Rect UIRect::rect() const {
    if (rectVersion_ == gLayoutVersion) return rect_;
    if (hasRootSize_ && !UiParent(*this)) {
        rect_ = {-layout_.pivot.x * rootSize_.x, -layout_.pivot.y * rootSize_.y, rootSize_.x,
                 rootSize_.y};
    } else {
        rect_ = LocalRect(parentRect().size(), layout_);
    }
    rectVersion_ = gLayoutVersion;
    return rect_;
}

void UIRect::PlaceSelf() {
    if (hasRootSize_ && !UiParent(*this)) return;  // the canvas places its root itself
    if (!UiParent(*this)) return;                  // nothing to anchor to
    const Vec2 p = PivotPosition(parentRect(), layout_);
    const Vec3 lp = localPosition();
    if (lp.x == p.x && lp.y == p.y) return;
    placing_ = true;
    SetLocalPosition({p.x, p.y, lp.z});
    placing_ = false;
}

void UIRect::ApplyChildren() {
    for (Transform* child : children())
        if (auto* r = As<UIRect>(child)) r->ApplyLayout();
}

void UIRect::ApplyLayout() {
    PlaceSelf();
    ApplyChildren();
}

void UIRect::SetRootSize(Vec2 size) {
    if (hasRootSize_ && rootSize_ == size) return;
    hasRootSize_ = true;
    rootSize_ = size;
    LayoutChanged();
    ApplyChildren();
}

void UIRect::SetLayout(const RectLayout& layout) {
    layout_ = layout;
    LayoutChanged();
    ApplyLayout();
}

void UIRect::SetAnchorMin(Vec2 v) {
    layout_.anchorMin = v;
    LayoutChanged();
    ApplyLayout();
}
void UIRect::SetAnchorMax(Vec2 v) {
    layout_.anchorMax = v;
    LayoutChanged();
    ApplyLayout();
}
// The size does not depend on the anchored position: rectangles keep their copies.
void UIRect::SetAnchoredPosition(Vec2 v) {
    layout_.anchoredPosition = v;
    PlaceSelf();
}
void UIRect::SetSizeDelta(Vec2 v) {
    layout_.sizeDelta = v;
    LayoutChanged();
    ApplyLayout();
}

void UIRect::SetPivot(Vec2 v) {
    // Keep the pivot's place: the anchored position follows the pivot's move inside the rect.
    const Vec2 size = rect().size();
    const Vec2 shift{(v.x - layout_.pivot.x) * size.x, (v.y - layout_.pivot.y) * size.y};
    layout_.pivot = v;
    layout_.anchoredPosition += shift;
    LayoutChanged();
    ApplyLayout();
}

void UIRect::SetSizeWithCurrentAnchors(int axis, float size) {
    const Vec2 parent = parentRect().size();
    if (axis == 0)
        layout_.sizeDelta.x = size - parent.x * (layout_.anchorMax.x - layout_.anchorMin.x);
    else
        layout_.sizeDelta.y = size - parent.y * (layout_.anchorMax.y - layout_.anchorMin.y);
    LayoutChanged();
    ApplyLayout();
}

void UIRect::OnLocalPoseChanged() {
    MarkUiChanged();  // the canvases see the move without comparing poses
    if (placing_ || !UiParent(*this)) return;
    const Vec3 lp = localPosition();
    layout_.anchoredPosition = AnchoredPositionFor(parentRect(), layout_, {lp.x, lp.y});
}

void UIRect::OnParentChanged() {
    // The world pose stays (or the local one, as the caller chose): the anchored position is
    // read back from the local position under the new parent.
    LayoutChanged();
    OnLocalPoseChanged();
    ApplyChildren();
    gLayoutPending = true;
}

}  // namespace engine
