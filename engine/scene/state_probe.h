#pragma once
// StateProbe: writes a timeline of chosen scene values to the log, for headless scenarios. Each
// watch is "PATH" (the object's active-in-hierarchy flag) or "PATH:Type.field" (a registered
// field of the object's first component of that type; "enabled" for a behaviour's flag). After
// every frame's LateUpdate each value that changed is logged as
//   [probe] frame F t=S PATH[:Type.field] = VALUE
// and the first frame logs every value. A watch that names nothing logs one warning and is
// skipped.
#include <string>
#include <vector>

#include "engine/scene/behaviour.h"

namespace engine {

class StateProbe : public Behaviour {
    KORVEL_TYPE(StateProbe, Behaviour);

  public:
    StateProbe() = default;

    static constexpr const char* kPrefix = "[probe]";

    std::vector<std::string> watches;  // scene setting

  protected:
    void LateUpdate() override;

  private:
    // The current text of watch `i`; false when it names nothing.
    bool Read(const std::string& watch, std::string& out) const;
    std::vector<std::string> last_;
    std::vector<bool> known_, warned_;
};

}  // namespace engine
