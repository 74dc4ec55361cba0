/*
 * Counts how long a full label's data set has been active without any found target, and asks
 * ResetTracking for a full reset when that lasts too long. Update does the counting each frame.
 * Start can also register a callback that activates the general sets once the AR engine has
 * started, and OnDestroy withdraws it.
 */
#include "korvel/tracking/tracking_rearm.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "korvel/tracking/reset_tracking.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/ar/components/image_target.h"
#include "platform/ar/components/image_tracker.h"

namespace korvel {

namespace ar = platform::ar;

KORVEL_REGISTER(TrackingRearm) {
    KORVEL_FIELD(delay);
    KORVEL_FIELD(armOnStart);
    // After the data-set loaders (order 0), whose started callbacks must load first.
    type.ExecutionOrder(100);
}

void TrackingRearm::Start() {
    if (armOnStart)
        startedId_ = ar::ArEngine::RegisterStarted(
            [] { ResetTracking::TrackingReset(ResetTracking::kGeneralDataSets); });
}

void TrackingRearm::OnDestroy() {
    if (startedId_ >= 0) ar::ArEngine::UnregisterStarted(startedId_);
}

void TrackingRearm::Update() {
    bool fullLabelActive = false;
    // One active set outside the general ones is enough, even with general sets active beside it.
    for (ar::DataSet* d : ar::ArEngine::Tracker().GetActiveDataSets())
        if (d->Path().find(ResetTracking::kGeneralDataSets) == std::string::npos)
            fullLabelActive = true;
    bool found = false;
    for (ar::ImageTargetBehaviour* t : ar::ArEngine::ImageTargets())
        if (ar::IsFound(t->status())) found = true;
    if (!fullLabelActive || found) {
        idle_ = 0;
        return;
    }
    idle_ += engine::Time::DeltaTime();
    // With a delay of 2 s and frames of 0.5 s, the fourth idle frame in a row gets past this test.
    if (idle_ < delay) return;
    idle_ = 0;
    engine::Log::Info("TrackingRearm: no label for " + std::to_string(delay) +
                      " s; back to the general data sets");
    ResetTracking::FullReset(0);
}

}  // namespace korvel
