#pragma once
// Connects the UI layer to the renderer: the frame's UI draw list goes to the render phase, the
// canvases lay out at the renderer's screen size, and camera canvases see their Camera's view.
// RenderPipeline::Install installs it, so every hosted run and render test gets it.
#include <optional>

#include "engine/ui/rect_math.h"

namespace engine {

class Component;

// The view of a camera component as the UI sees it; none when `camera` is not a Camera.
std::optional<UiCameraView> UiViewOfCamera(const Component& camera);

// Sets the UI source, the camera view resolver and the screen size of the canvases (at every
// World's creation and at the start of every frame). Idempotent.
void InstallUiBridge();

}  // namespace engine
