#pragma once
// Billboard: turns its object every frame so that its forward axis points at the main camera.
#include "engine/scene/behaviour.h"

namespace korvel {

class Billboard : public engine::Behaviour {
    KORVEL_TYPE(Billboard, engine::Behaviour);

  public:
    Billboard() = default;

  protected:
    void Update() override;
};

}  // namespace korvel
