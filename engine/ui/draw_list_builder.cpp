#include "engine/ui/draw_list_builder.h"

#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/group_opacity.h"

namespace engine {

void BuildUiDrawList(UiDrawList& out) {
    out.Clear();
    for (Canvas* canvas : Canvas::RootsInDrawOrder()) {
        canvas->UpdateLayout();
        CanvasDrawList& list = out.canvases.emplace_back();
        list.renderMode = canvas->renderMode();
        list.camera = canvas->worldCamera();
        list.sortOrder = canvas->sortOrder();
        list.scaleFactor = canvas->scaleFactor();
        for (Graphic* g : GraphicsInDrawOrder(*canvas)) {
            if (g->color().a * g->rendererAlpha() <= 0) continue;
            if (g->InheritedAlpha() <= 0) continue;
            g->AppendDrawItems(list.items);
        }
    }
}

}  // namespace engine
