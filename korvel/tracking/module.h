#pragma once
// The tracking module: the AR camera helper, data-set loading and the tracking reset.
namespace korvel {
void InstallTracking();
}  // namespace korvel
