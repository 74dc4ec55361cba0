#pragma once
// The UI module: rectangles, canvases, controls, the event system and their resets.
namespace engine {
void InstallUi();
}  // namespace engine
