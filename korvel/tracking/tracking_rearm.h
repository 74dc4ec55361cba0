#pragma once
// TrackingRearm: brings the general "Korvel-AR" data sets back after a full label is lost. While
// any active data set is not a general one (a full label's set is in use) and no target has been
// found for `delay` seconds, ResetTracking.FullReset(0) runs, so another bottle can be scanned.
// With `armOnStart` the general sets are made the active ones when the AR engine has started
// (after the scene's data-set loaders, each of which activates what it loads).
#include "engine/scene/behaviour.h"

namespace korvel {

class TrackingRearm : public engine::Behaviour {
    KORVEL_TYPE(TrackingRearm, engine::Behaviour);

  public:
    TrackingRearm() = default;

    float delay = 2.0f;      // scene setting: seconds with no target found
    bool armOnStart = true;  // scene setting

    // Seconds since a target was last found while a full-label set is active.
    float idleSeconds() const { return idle_; }

  protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

  private:
    float idle_ = 0;
    int startedId_ = -1;
};

}  // namespace korvel
