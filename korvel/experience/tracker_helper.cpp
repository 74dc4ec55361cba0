/*
 * Turns found and lost reports of one label into the start and teardown of the experience. Found
 * notifies the subscribers, shows the label's objects and, for a known wine, passes the content
 * anchor to KorvelObjectHandler; lost undoes this across the director, pop-ups, map and overlay.
 * `hasStarted_` is set at the end of the first lost report, and until then a found report stops
 * before the anchor is shown.
 */
#include "korvel/experience/tracker_helper.h"

#include <cstring>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "korvel/app/scan_overlay.h"
#include "korvel/experience/korvel_anim_helper.h"
#include "korvel/experience/korvel_object_handler.h"
#include "korvel/experience/light_helper.h"
#include "korvel/experience/map_helper.h"
#include "korvel/experience/popup_helper.h"
#include "korvel/services/analytics_helper.h"
#include "korvel/util/utils.h"

namespace korvel {

KORVEL_REGISTER(TrackerHelper) {
    KORVEL_FIELD(child);
    KORVEL_FIELD(depthMask);
}

// The whole name must match, including case; two of the names carry no "-full" ending. The result
// also decides whether OnTrackingFound starts an experience, so a label missing here gets none.
const char* TrackerHelper::WineType(const std::string& targetName) {
    static const std::pair<const char*, const char*> kLabels[] = {
        {"quenrow-red-full", "Quenrow Red"},
        {"cabernet-sauvignon-full", "Cabernet Sauvignon"},
        {"petite-sirah-full", "Petite Sirah"},
        {"pinot-grigio", "Pinot Grigio"},
        {"merlot-full", "Merlot"},
        {"pinot-noir-full", "Pinot Noir"},
        {"chardonnay-full", "Chardonnay"},
        {"sauvignon-blanc", "Sauvignon Blanc"}};
    for (const auto& [name, type] : kLabels)
        if (targetName == name) return type;
    return nullptr;
}

void TrackerHelper::Awake() {
    // The order of the children matters: whichever comes first becomes the anchor. A missing
    // anchor or mask is just logged here, as the later methods test both references.
    if (transform().childCount() > 0)
        child = &transform().GetChild(0)->sceneObject();
    else
        engine::Log::Warning("TrackerHelper: '" + sceneObject().name() +
                             "' has no content anchor (no children)");
    depthMask = Utils::FindSceneObject(&transform(), kDepthMaskName);
    if (!depthMask)
        engine::Log::Warning("TrackerHelper: '" + sceneObject().name() +
                             "' has no \"DepthMask\" child");
}

// Ids count up from 0 and are not reused, so an old id cannot remove a newer subscriber.
int TrackerHelper::SubscribeTrackingEvent(TrackingHandler handler) {
    subscribers_.emplace_back(nextId_, std::move(handler));
    return nextId_++;
}

void TrackerHelper::UnsubscribeTrackingEvent(int id) {
    std::erase_if(subscribers_, [id](const auto& s) { return s.first == id; });
}

void TrackerHelper::RaiseTrackingEvent(TrackingConditions condition) {
    // Because of the copy, a handler removed during this round is still called in it, and one
    // added waits for the next event.
    const auto subscribers = subscribers_;  // a subscriber may unsubscribe
    const std::string name = TargetName();
    for (const auto& [id, handler] : subscribers) handler(condition, name);
}

void TrackerHelper::OnTrackingFound() {
    RaiseTrackingEvent(TrackingConditions::Found);
    if (auto* mask = depthMask.get()) mask->SetActive(true);
    KorvelAnimHelper::SetCurrentTracker(this);
    // The event, the mask and the current tracker above are handled even before the first lost
    // report; the rest is not.
    if (!hasStarted_) return;
    if (auto* anchor = child.get()) {
        anchor->SetActive(true);
        ScanOverlay::FadeTargetUI(false);
    }
    const char* type = WineType(TargetName());
    // A target that is no known wine keeps its anchor visible but is neither logged nor linked.
    if (!type) return;
    AnalyticsHelper::LogEvent("Wine Tracked", "Type", type);
    LinkExperience();
}

void TrackerHelper::LinkExperience() {
    engine::Log::Info("Parent to : " + sceneObject().name());
    engine::SceneObject* anchor = child.get();
    if (!anchor) {
        engine::Log::Warning("TrackerHelper: '" + sceneObject().name() +
                             "' has no content anchor; no experience");
        return;
    }
    KorvelObjectHandler::ParentTo(&anchor->transform());
}

void TrackerHelper::OnTrackingLost() {
    LightHelper::ChangeLight("Reset");
    // Without a director the stage calls are skipped, but the rest of the teardown still runs.
    if (KorvelAnimHelper* director = KorvelAnimHelper::instance()) {
        director->EnableIntro(0);
        director->EnableGGB(0);
        director->ActivateGGBParticle(2);
        director->EnableCamp(0);
        director->ActivateCampParticle(2);
        director->EnableSunflower(0);
        director->ActivateSunflowerParticle(2);
        director->EnableLake(0);
    }
    RaiseTrackingEvent(TrackingConditions::Lost);
    if (hasStarted_) PopupHelper::HideAll();
    // Comes before the anchor is switched off below, so that the experience is released from it
    // first.
    KorvelObjectHandler::UnParent();
    // The content anchor stays where the label was last seen (the smoother holds it still): its
    // label band would go on drawing a label that is no longer there.
    if (auto* anchor = child.get()) anchor->SetActive(false);
    MapHelper::HideBackButton();
    ScanOverlay::ActivateHelperText(false);
    if (auto* mask = depthMask.get()) mask->SetActive(false);
    ScanOverlay::FadeTargetUI(true);
    // Set last, so that the HideAll test above still sees the first report as the first.
    hasStarted_ = true;
}

}  // namespace korvel
