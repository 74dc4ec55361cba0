#pragma once
// The engine's stock components for image targets:
// - TargetFoundLostHandler: while its target is found, the renderers below the target object are
//   on; otherwise off (what an augmentation needs when the app adds no handler of its own).
// - TargetPlaceholderOff: switches off the target object's own renderer at run time (the
//   placeholder that shows the target image while a scene is authored).
#include "engine/scene/behaviour.h"
#include "platform/ar/vision/types.h"

namespace platform::ar {

class ImageTargetBehaviour;

class TargetFoundLostHandler : public engine::Behaviour {
    KORVEL_TYPE(TargetFoundLostHandler, engine::Behaviour);

    TargetFoundLostHandler();
    bool found() const { return found_; }

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    void Show(bool on);
    ImageTargetBehaviour* target_ = nullptr;
    int handler_ = 0;
    bool found_ = false;
};

class TargetPlaceholderOff : public engine::Behaviour {
    KORVEL_TYPE(TargetPlaceholderOff, engine::Behaviour);

    TargetPlaceholderOff();

  protected:
    void Start() override;
};

}  // namespace platform::ar
