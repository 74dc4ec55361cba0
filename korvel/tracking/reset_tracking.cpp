/*
 * Switches the AR tracker between groups of data sets picked by a piece of their path. The two
 * static entries look up the component through instance_ and log an error when there is none.
 * TrackingReset switches within the call, while FullReset starts the ResetFull routine on the
 * component. Both end in SwitchTargetByName, where the tracker is changed.
 */
#include "korvel/tracking/reset_tracking.h"

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/ar/components/image_tracker.h"

namespace korvel {

namespace ar = platform::ar;

engine::Ref<ResetTracking> ResetTracking::instance_;

// A friend of ResetTracking, so that the static reset below can clear the private instance_.
struct ResetTrackingStatics {
    static void Reset() { ResetTracking::instance_.reset(); }
};
KORVEL_STATIC_RESET(ResetTrackingState) {
    ResetTrackingStatics::Reset();
}

KORVEL_REGISTER(ResetTracking) {
    KORVEL_OP(SwitchTargetByName);
}

void ResetTracking::FullReset(float delay) {
    ResetTracking* self = instance_.get();
    if (!self) {
        engine::Log::Error("ResetTracking::FullReset(): no ResetTracking in the scene");
        return;
    }
    self->StartRoutine(self->ResetFull(delay));
}

void ResetTracking::TrackingReset(std::string name) {
    ResetTracking* self = instance_.get();
    if (!self) {
        engine::Log::Error("ResetTracking::TrackingReset(): no ResetTracking in the scene");
        return;
    }
    self->SwitchTargetByName(std::move(name));
}

void ResetTracking::SwitchTargetByName(std::string activateThisDataset) {
    ar::ImageTracker& tracker = ar::ArEngine::Tracker();
    const std::vector<ar::DataSet*> all = tracker.GetDataSets();
    // A copy: deactivating changes the tracker's own list of active data sets.
    const std::vector<ar::DataSet*> active = tracker.GetActiveDataSets();
    for (ar::DataSet* dataSet : active) tracker.DeactivateDataSet(dataSet);
    tracker.Stop();
    // Several sets can match and all of them are activated. When none matches, the tracker still
    // restarts, with nothing activated here.
    for (ar::DataSet* dataSet : all) {
        if (dataSet->Path().find(activateThisDataset) == std::string::npos) continue;
        engine::Log::Info("<color=red> Found IT </color>");
        tracker.ActivateDataSet(dataSet);
    }
    tracker.Start();
}

engine::Routine ResetTracking::ResetFull(float delay) {
    co_await engine::Seconds{delay};
    // Tested after the delay, not at the call: resets requested together with delays of 0 and 3 s
    // both switch, since the first has settled after about 1 s.
    if (!fullResetRunning) {
        fullResetRunning = true;
        SwitchTargetByName(kGeneralDataSets);
    }
    co_await engine::Seconds{kSettleSeconds};
    fullResetRunning = false;
}

}  // namespace korvel
