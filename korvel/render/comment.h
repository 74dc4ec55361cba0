#pragma once
// Comment: scene-editing aid, a free-text note on a scene object; no behaviour.
#include <string>

#include "engine/scene/behaviour.h"

namespace korvel {

class Comment : public engine::Behaviour {
    KORVEL_TYPE(Comment, engine::Behaviour);

  public:
    Comment() = default;
    std::string notes;  // scene setting
};

}  // namespace korvel
