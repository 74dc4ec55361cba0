/*
 * Turns an image target's status changes into two overridable events, OnTrackingFound and
 * OnTrackingLost. Start subscribes and OnDestroy unsubscribes, so a derived class that overrides
 * either must call the base version.
 */
#include "korvel/tracking/tracker_handler.h"

#include "engine/core/log.h"
#include "engine/core/type_builder.h"

namespace korvel {

namespace ar = platform::ar;

KORVEL_REGISTER(TrackerHandler) {}

std::string TrackerHandler::TargetName() const {
    return mTrackable ? mTrackable->targetName : std::string();
}

void TrackerHandler::Start() {
    mTrackable = GetComponent<ar::ImageTargetBehaviour>();
    // The callback captures the bare this pointer, so it must be unregistered before the object
    // goes away.
    if (ar::ImageTargetBehaviour* target = mTrackable.get())
        handlerId_ = target->RegisterStatusHandler(
            [this](ar::TargetStatus previous, ar::TargetStatus current) {
                OnTrackableStateChanged(previous, current);
            });
}

void TrackerHandler::OnDestroy() {
    if (ar::ImageTargetBehaviour* target = mTrackable.get())
        if (handlerId_ >= 0) target->UnregisterStatusHandler(handlerId_);
    handlerId_ = -1;
}

void TrackerHandler::OnTrackableStateChanged(ar::TargetStatus previousStatus,
                                             ar::TargetStatus newStatus) {
    // A change between two found statuses reports found again, so OnTrackingFound must cope with
    // repeats.
    if (ar::IsFound(newStatus)) {
        engine::Log::Info("Trackable " + TargetName() + " found");
        OnTrackingFound();
    } else if (previousStatus == ar::TargetStatus::Tracked &&
               newStatus == ar::TargetStatus::NoPose) {
        engine::Log::Info("Trackable " + TargetName() + " lost");
        OnTrackingLost();
    } else {
        // Differs from the branch above only in logging nothing.
        OnTrackingLost();
    }
}

}  // namespace korvel
