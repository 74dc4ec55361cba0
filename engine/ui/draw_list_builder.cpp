#include "engine/ui/draw_list_builder.h"

#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/group_opacity.h"

namespace engine {

void BuildUiDrawList(UiDrawList& out) {
    out.Clear();
    std::vector<CanvasGraphic> graphics;
    Canvas::UpdateAllLayouts();
    for (Canvas* canvas : Canvas::RootsInDrawOrder()) {
        CanvasDrawList& list = out.canvases.emplace_back();
        list.renderMode = canvas->renderMode();
        list.camera = canvas->worldCamera();
        list.sortOrder = canvas->sortOrder();
        list.scaleFactor = canvas->scaleFactor();
        CollectCanvasGraphics(*canvas, graphics);
        for (const CanvasGraphic& cg : graphics) {
            Graphic* g = cg.graphic;
            if (g->color().a * g->rendererAlpha() <= 0 || cg.groups.alpha <= 0) continue;
            g->AppendDrawItems(list.items, cg.groups.alpha);
        }
    }
}

}  // namespace engine
