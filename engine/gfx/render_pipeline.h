#pragma once
// The render phase of a frame: every active and enabled camera in depth order draws into its
// target (screen or texture): clear, the about-to-draw callback of each visible renderer, the
// draws (opaque by queue, then transparent back to front), then the camera's post-render image
// hooks in component order; UI canvases last, over the 3D scene, in canvas order. Finally the pool
// of temporary render textures ages by one frame.
#include <functional>

namespace engine {

struct UiDrawList;
class Camera;

class RenderPipeline {
  public:
    // Renders one frame (the World's rendering phase calls this).
    static void RenderFrame();
    // Makes every World created from now on render in its rendering phase (with the UI's draw
    // list, see ui_bridge.h), and registers the rendering asset loaders (textures, shaders,
    // materials, meshes). Idempotent.
    static void Install();
    // Renders one camera now (used by RenderFrame; also for an explicit Camera render).
    static void RenderCamera(Camera& camera);
    // Where the frame's UI comes from (the UI layer installs it); null: no UI.
    using UiSource = std::function<const UiDrawList*()>;
    static void SetUiSource(UiSource source);
    // Draws a UI list over the screen (and camera targets for camera canvases).
    static void DrawUi(const UiDrawList& list);
    // Number of draw calls issued in the last RenderFrame, for diagnostics and benchmarks.
    static long lastDrawCount();
};

}  // namespace engine
