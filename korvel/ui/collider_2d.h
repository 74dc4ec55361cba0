#pragma once
// Collider2D: the offset of a 2D collider's shape from its object. The app has no 2D physics; the
// offset is what UIPosition honours so that a collider's shape sits where the layout puts it.
#include "engine/math/vec.h"
#include "engine/scene/behaviour.h"

namespace korvel {

class Collider2D : public engine::Behaviour {
    KORVEL_TYPE(Collider2D, engine::Behaviour);

  public:
    Collider2D() = default;
    engine::Vec2 offset;  // scene setting
};

}  // namespace korvel
