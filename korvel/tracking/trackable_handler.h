#pragma once
// TrackableHandler: a stand-alone handler that shows its object's children while its target is
// found and hides them otherwise. Each enable registers once more (it never unregisters).
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "platform/ar/components/image_target.h"

namespace korvel {

class TrackableHandler : public engine::Behaviour {
    KORVEL_TYPE(TrackableHandler, engine::Behaviour);

  public:
    TrackableHandler() = default;

  protected:
    void OnEnable() override;

  private:
    void OnTrackableStateChanged(platform::ar::TargetStatus newStatus);
    engine::Ref<platform::ar::ImageTargetBehaviour> trackable;
};

}  // namespace korvel
