#pragma once
// InputScript: scripted input for headless scenarios. Each tap (time in seconds of frame time,
// x, y in screen pixels from the lower left) is queued once its time has come, so the next
// frame's input sees a pointer press and release there, as a person's tap.
#include <vector>

#include "engine/math/math.h"
#include "engine/scene/behaviour.h"

namespace engine {

class InputScript : public Behaviour {
    KORVEL_TYPE(InputScript, Behaviour);

  public:
    InputScript() = default;

    std::vector<Vec3> taps;  // scene setting: (time, x, y)

  protected:
    void Update() override;

  private:
    std::size_t done_ = 0;
};

}  // namespace engine
