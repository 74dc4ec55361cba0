#pragma once
// TrackableUtils: the shared list of label names the per-label video models may show for.
// Replaced, never merged, by each SetTrackableNames; lives for the run.
#include <string>
#include <vector>

namespace korvel {

class TrackableUtils {
  public:
    // Replaces the list.
    static void SetTrackableNames(std::vector<std::string> names);
    static const std::vector<std::string>& TrackableNames();
    // True when `name` is in the list.
    static bool IsAllowed(const std::string& name);
};

}  // namespace korvel
