#pragma once
// The tracking module: the AR camera helper, data-set loading, the tracking reset and re-arm, the
// small-label and stand-alone handlers, and the pose filter.
namespace korvel {
void InstallTracking();
}  // namespace korvel
