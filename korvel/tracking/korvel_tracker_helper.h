#pragma once
// KorvelTrackerHelper: on a small-label target. When its small label is found it shows its first
// child and switches the tracker to the data set of the matching full label; when lost it shows
// every child, then hides the first.
#include <string>

#include "korvel/tracking/tracker_handler.h"

namespace korvel {

class KorvelTrackerHelper : public TrackerHandler {
    KORVEL_TYPE(KorvelTrackerHelper, TrackerHandler);

  public:
    KorvelTrackerHelper() = default;

    // The data-set fragment of the full label for a small-label target name (null when none).
    static const char* FullLabelFragment(const std::string& smallTarget);

    // Deactivates every active data set, stops the tracker, activates each data set whose path
    // contains `activateThisDataset` (logging its path) and starts the tracker again.
    void SwitchTargetByName(std::string activateThisDataset);

  protected:
    void OnTrackingFound() override;
    void OnTrackingLost() override;
};

}  // namespace korvel
