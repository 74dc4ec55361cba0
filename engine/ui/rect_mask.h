#pragma once
// A rectangular mask: every graphic and text on its object and below it shows only inside the
// mask's UI rectangle, and takes no touches outside it. Masks inside masks clip to the
// intersection. The clip is an axis-aligned rectangle on the screen, so a rotated mask clips to
// the bounding rectangle of its corners. A disabled mask or an inactive object clips nothing, and
// neither does a mask without a UI rectangle. Clipping applies on overlay canvases, where canvas
// space is the screen; on camera and world canvases a mask is ignored.
#include <optional>

#include "engine/math/rect.h"
#include "engine/scene/behaviour.h"

namespace engine {

class RectMask : public Behaviour {
    KORVEL_TYPE(RectMask, Behaviour);

    RectMask() = default;

    // The screen bounds of the mask's rectangle; none without a UI rectangle.
    std::optional<Rect> ClipRect() const;
};

// The area two clip rectangles share (zero-sized, not negative, when they do not meet).
Rect IntersectClip(const Rect& a, const Rect& b);

}  // namespace engine
