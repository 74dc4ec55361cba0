#pragma once
// TrackerHandler: the base of the label handlers. Registers with the image target on its object
// before the first frame and sorts each status change into found (detected, tracked,
// extended-tracked) or lost (anything else). On an object without an image target it registers
// nothing and never reports.
#include <string>

#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "platform/ar/components/image_target.h"

namespace korvel {

class TrackerHandler : public engine::Behaviour {
    KORVEL_TYPE(TrackerHandler, engine::Behaviour);

  public:
    TrackerHandler() = default;

    // Sorts one status change (the image target's callback).
    virtual void OnTrackableStateChanged(platform::ar::TargetStatus previousStatus,
                                         platform::ar::TargetStatus newStatus);
    // The target's name ("" without an image target).
    std::string TargetName() const;

  protected:
    void Start() override;
    void OnDestroy() override;
    virtual void OnTrackingFound() {}
    virtual void OnTrackingLost() {}

    engine::Ref<platform::ar::ImageTargetBehaviour> mTrackable;

  private:
    int handlerId_ = -1;
};

}  // namespace korvel
