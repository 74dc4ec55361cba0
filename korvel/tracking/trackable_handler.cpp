/*
 * Switches the children of an image target on and off with its tracking status. OnEnable finds the
 * target and registers a callback that leads to OnTrackableStateChanged; without an image target
 * nothing is registered.
 */
#include "korvel/tracking/trackable_handler.h"

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/scene/scene_object.h"

namespace korvel {

namespace ar = platform::ar;

KORVEL_REGISTER(TrackableHandler) {}

void TrackableHandler::OnEnable() {
    trackable = GetComponent<ar::ImageTargetBehaviour>();
    if (ar::ImageTargetBehaviour* target = trackable.get()) {
        engine::Ref<TrackableHandler> self(this);
        target->RegisterStatusHandler([self](ar::TargetStatus, ar::TargetStatus current) {
            if (TrackableHandler* h = self.get()) h->OnTrackableStateChanged(current);
        });
    }
}

void TrackableHandler::OnTrackableStateChanged(ar::TargetStatus newStatus) {
    ar::ImageTargetBehaviour* target = trackable.get();
    engine::Log::Info((target ? target->targetName : std::string()) +
                      " new tracking status: " + ar::StatusName(newStatus));
    const bool show = ar::IsFound(newStatus);
    // Only the children are switched. The object itself, which carries this handler and the
    // target, keeps its state.
    for (engine::Transform* c : transform().children()) c->sceneObject().SetActive(show);
}

}  // namespace korvel
