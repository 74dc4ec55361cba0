/*
 * Reacts to a small label being found by looking up its full-label counterpart and making the
 * matching data sets the tracker's only active ones. The target's name selects a path fragment
 * from a fixed table, and the fragment selects the data sets. Showing and hiding of the children
 * happens separately from the switch.
 */
#include "korvel/tracking/korvel_tracker_helper.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/ar/components/image_tracker.h"

namespace korvel {

namespace ar = platform::ar;

KORVEL_REGISTER(KorvelTrackerHelper) {
    KORVEL_OP(SwitchTargetByName);
}

// The match is exact: "merlot" gives "merlot-full", while "merlot-full" itself gives null and so
// causes no switch.
const char* KorvelTrackerHelper::FullLabelFragment(const std::string& smallTarget) {
    static const std::pair<const char*, const char*> kTable[] = {
        {"cabernet-sauvignon", "cabernet-sauvignon-full"},
        {"merlot", "merlot-full"},
        {"petite-sirah", "petite-sirah-full"},
        {"pinot-noir", "pinot-noir-full"},
        {"quenrow-red", "quenrow-red-full"},
        {"chardonnay", "chardonnay-full"}};
    for (const auto& [small, fragment] : kTable)
        if (smallTarget == small) return fragment;
    return nullptr;
}

void KorvelTrackerHelper::SwitchTargetByName(std::string activateThisDataset) {
    ar::ImageTracker& tracker = ar::ArEngine::Tracker();
    const std::vector<ar::DataSet*> all = tracker.GetDataSets();
    const std::vector<ar::DataSet*> active = tracker.GetActiveDataSets();  // a copy
    for (ar::DataSet* dataSet : active) tracker.DeactivateDataSet(dataSet);
    tracker.Stop();
    for (ar::DataSet* dataSet : all) {
        // A substring test, so one fragment can activate several data sets, and an empty one
        // matches every path. With no match the tracker is started again with none activated here.
        if (dataSet->Path().find(activateThisDataset) == std::string::npos) continue;
        engine::Log::Info("Activating data set " + dataSet->Path());
        tracker.ActivateDataSet(dataSet);
    }
    tracker.Start();
}

void KorvelTrackerHelper::OnTrackingFound() {
    if (transform().childCount() > 0) transform().GetChild(0)->sceneObject().SetActive(true);
    // A target outside the table shows its child but leaves the tracker's data sets alone.
    if (const char* fragment = FullLabelFragment(TargetName())) SwitchTargetByName(fragment);
}

void KorvelTrackerHelper::OnTrackingLost() {
    // The order matters: with children A, B and C, all are switched on and then A is hidden,
    // leaving B and C visible.
    for (engine::Transform* c : transform().children()) c->sceneObject().SetActive(true);
    if (transform().childCount() > 0) transform().GetChild(0)->sceneObject().SetActive(false);
}

}  // namespace korvel
