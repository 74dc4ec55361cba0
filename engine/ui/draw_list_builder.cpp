#include "engine/ui/draw_list_builder.h"

#include <cstdint>

#include "engine/core/static_reset.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_cache.h"

namespace engine {
namespace {

// The UI's own frame list and, for each of its canvases, the id of the cache that filled it.
struct KeptList {
    UiDrawList list;
    std::vector<std::uint64_t> owners;
};

// Kept for the whole run, like the canvas caches it pairs with.
KeptList& Kept() {
    static auto* k = new KeptList;
    return *k;
}

}  // namespace

KORVEL_STATIC_RESET(DrawListBuilderState) {
    Kept().list.Clear();
    Kept().owners.clear();
}

const UiDrawList& UpdateUiDrawList() {
    KeptList& kept = Kept();
    static bool building = false;
    if (building) return kept.list;  // asked from inside a graphic: the list is being built
    struct Building {
        Building() { building = true; }
        ~Building() { building = false; }
    } guard;
    Canvas::UpdateAllLayouts();
    const auto roots = Canvas::RootsInDrawOrder();
    std::vector<CanvasCache*> caches;
    caches.reserve(roots.size());
    bool sameOrder = roots.size() == kept.owners.size();
    for (std::size_t i = 0; i < roots.size(); ++i) {
        caches.push_back(&CanvasCacheFor(*roots[i]));
        sameOrder = sameOrder && caches[i]->id() == kept.owners[i];
    }
    if (!sameOrder) {
        // Canvases came, went or changed order: each keeps its items when it had a list.
        std::vector<CanvasDrawList> lists(roots.size());
        std::vector<std::uint64_t> owners(roots.size());
        for (std::size_t i = 0; i < roots.size(); ++i) {
            owners[i] = caches[i]->id();
            bool found = false;
            for (std::size_t j = 0; j < kept.owners.size() && !found; ++j)
                if (kept.owners[j] == owners[i]) {
                    lists[i] = std::move(kept.list.canvases[j]);
                    kept.owners[j] = 0;
                    found = true;
                }
            if (!found) caches[i]->InvalidateItems();
        }
        kept.list.canvases = std::move(lists);
        kept.owners = std::move(owners);
    }
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const Canvas& canvas = *roots[i];
        CanvasDrawList& list = kept.list.canvases[i];
        list.renderMode = canvas.renderMode();
        list.camera = canvas.worldCamera();
        list.sortOrder = canvas.sortOrder();
        list.scaleFactor = canvas.scaleFactor();
        caches[i]->UpdateItems(list.items);
    }
    return kept.list;
}

void BuildUiDrawList(UiDrawList& out) {
    const UiDrawList& list = UpdateUiDrawList();
    if (&out != &list) out = list;
}

}  // namespace engine
