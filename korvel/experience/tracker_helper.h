#pragma once
// TrackerHelper: on a full-label target. When its label is found it raises its tracking event
// (pose smoothing follows it), shows the depth mask and the content anchor, fades the scanning
// frame out, logs the wine to analytics ("Wine Tracked" with its "Type") and hands the content
// anchor to the experience; when the label is lost it tears the experience down. The first
// report after registration only arms it (see hasStarted).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "korvel/tracking/tracker_handler.h"
#include "korvel/tracking/tracking_conditions.h"

namespace korvel {

class TrackerHelper : public TrackerHandler {
    KORVEL_TYPE(TrackerHelper, TrackerHandler);

  public:
    using TrackingHandler = std::function<void(TrackingConditions trackingEvent, std::string name)>;
    static constexpr const char* kDepthMaskName = "DepthMask";

    TrackerHelper() = default;

    // The "Type" sent with "Wine Tracked" for a full-label target name (null when not a wine).
    static const char* WineType(const std::string& targetName);

    // Subscribes to the tracking event; subscribers are called in subscription order. Returns an
    // id.
    int SubscribeTrackingEvent(TrackingHandler handler);
    void UnsubscribeTrackingEvent(int id);

    engine::Ref<engine::SceneObject> child;      // the content anchor (first child)
    engine::Ref<engine::SceneObject> depthMask;  // the child named "DepthMask"
    bool hasStarted() const { return hasStarted_; }

  protected:
    void Awake() override;
    void OnTrackingFound() override;
    void OnTrackingLost() override;

  private:
    void RaiseTrackingEvent(TrackingConditions condition);
    void LinkExperience();
    bool hasStarted_ = false;
    std::vector<std::pair<int, TrackingHandler>> subscribers_;
    int nextId_ = 0;
};

}  // namespace korvel
