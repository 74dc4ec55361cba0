#pragma once
// The AR module: the AR camera, image targets, their stock handlers, the video background and
// the tracker's frame phase.
namespace platform::ar {
void Install();
}  // namespace platform::ar
