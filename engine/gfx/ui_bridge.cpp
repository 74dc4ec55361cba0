#include "engine/gfx/ui_bridge.h"

#include "engine/core/static_reset.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/graphics.h"
#include "engine/gfx/render_pipeline.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_list_builder.h"

namespace engine {
namespace {

void MatchCanvasScreen() {
    const Vec2 size{static_cast<float>(Graphics::ScreenWidth()),
                    static_cast<float>(Graphics::ScreenHeight())};
    if (!(Canvas::ScreenSize() == size)) Canvas::SetScreenSize(size);
}

}  // namespace

std::optional<UiCameraView> UiViewOfCamera(const Component& component) {
    const auto* camera = dynamic_cast<const Camera*>(&component);
    if (!camera) return std::nullopt;
    UiCameraView view;
    view.worldToClip = camera->projectionMatrix() * camera->worldToCameraMatrix();
    view.pixelRect = camera->pixelRect();
    view.forward = camera->forward();
    return view;
}

void InstallUiBridge() {
    static const bool installed = [] {
        RenderPipeline::SetUiSource([]() -> const UiDrawList* {
            static UiDrawList list;  // items point into the scene: valid until the next build
            MatchCanvasScreen();
            BuildUiDrawList(list);
            return &list;
        });
        Canvas::SetCameraViewResolver(&UiViewOfCamera);
        // Registered after the canvases' own reset (which restores the default size), so a new
        // World lays its canvases out at the real screen size from its first Awake.
        StaticReset::Register(&MatchCanvasScreen);
        // Before input and Start, so hit tests and layouts of the frame use the current size.
        World::AddGlobalHook(
            FramePhase::Time, [](World&) { MatchCanvasScreen(); }, -1000);
        MatchCanvasScreen();
        return true;
    }();
    (void)installed;
}

}  // namespace engine
