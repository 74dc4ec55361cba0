/*
 * Turns a mask's world corners into an axis-aligned clip rectangle and intersects such rectangles.
 */
#include "engine/ui/rect_mask.h"

#include <algorithm>

#include "engine/ui/type_cast.h"
#include "engine/ui/ui_rect.h"

namespace engine {

std::optional<Rect> RectMask::ClipRect() const {
    const auto* rect = As<UIRect>(static_cast<const Object*>(&transform()));
    if (!rect) return std::nullopt;
    const auto corners = rect->GetWorldCorners();
    // Starts from a real corner, since starting from zero would stretch the bounds to the origin.
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Vec3& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    return Rect::MinMax(x0, y0, x1, y1);
}

Rect IntersectClip(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin());
    const float y0 = std::max(a.yMin(), b.yMin());
    // Raised to x0 when the two are apart: 0..10 and 20..30 give x0 = 20 and x1 = 20, so the width
    // is 0.
    const float x1 = std::max(x0, std::min(a.xMax(), b.xMax()));
    const float y1 = std::max(y0, std::min(a.yMax(), b.yMax()));
    return Rect::MinMax(x0, y0, x1, y1);
}

}  // namespace engine
