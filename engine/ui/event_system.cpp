#include "engine/ui/type_cast.h"
#include "engine/ui/event_system.h"

#include <algorithm>
#include <array>

#include "engine/core/static_reset.h"
#include "engine/ui/rect_math.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/group_opacity.h"

namespace engine {
namespace {

std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> s;
    return s;
}
KORVEL_STATIC_RESET([] { Systems().clear(); });

// Depth-first walk carrying the group values down: `above` is what the parents impose.
void Collect(const Transform& t, GroupState above, std::vector<CanvasGraphic>& out) {
    const SceneObject& o = t.sceneObject();
    if (!o.activeInHierarchy()) return;
    GroupState here = above;
    bool ignoreParents = false;
    GroupState own;
    for (const auto& c : o.components()) {
        auto* g = As<GroupOpacity>(static_cast<const Object*>(c.get()));
        if (!g || !g->isActiveAndEnabled()) continue;
        own.alpha *= std::clamp(g->alpha_, 0.0f, 1.0f);
        own.interactable = own.interactable && g->interactable_;
        own.blocksInput = own.blocksInput && g->blocksInput_;
        ignoreParents = ignoreParents || g->ignoreParentGroups_;
    }
    if (ignoreParents) here = own;
    else here = {above.alpha * own.alpha, above.interactable && own.interactable,
                 above.blocksInput && own.blocksInput};
    for (const auto& c : o.components())
        if (auto* g = As<Graphic>(c.get()); g && g->isActiveAndEnabled())
            out.push_back({g, here});
    for (Transform* child : t.children()) Collect(*child, here, out);
}


// Runs H's handler on every active component of `target` that implements it.
template <class H, class F> void Execute(SceneObject* target, F&& call) {
    if (!target) return;
    std::vector<H*> handlers;
    for (const auto& c : target->components()) {
        auto* h = dynamic_cast<H*>(c.get());
        if (!h) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled()) continue;
        handlers.push_back(h);
    }
    for (H* h : handlers) call(*h);
}

}  // namespace

void CollectCanvasGraphics(const Canvas& canvas, std::vector<CanvasGraphic>& out) {
    out.clear();
    GroupState above;
    if (const Transform* parent = canvas.transform().parent())
        above = EffectiveGroupState(parent->sceneObject());
    Collect(canvas.transform(), above, out);
}

std::vector<Graphic*> GraphicsInDrawOrder(const Canvas& canvas) {
    std::vector<CanvasGraphic> all;
    CollectCanvasGraphics(canvas, all);
    std::vector<Graphic*> out;
    out.reserve(all.size());
    for (auto& g : all) out.push_back(g.graphic);
    return out;
}

Graphic* RaycastUi(Vec2 screen) {
    Canvas::UpdateAllLayouts();  // writes nothing when the layout did not change
    auto roots = Canvas::RootsInDrawOrder();
    std::vector<CanvasGraphic> graphics;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        Canvas* canvas = *it;
        const auto view = canvas->cameraView();
        const UiCameraView* cam = view ? &*view : nullptr;
        CollectCanvasGraphics(*canvas, graphics);
        for (auto g = graphics.rbegin(); g != graphics.rend(); ++g) {
            Graphic* graphic = g->graphic;
            if (!graphic->touchTarget() || !g->groups.blocksInput) continue;
            if (!graphic->HitTest(screen, cam)) continue;
            return graphic;
        }
    }
    return nullptr;
}

EventSystem* EventSystem::current() { return Systems().empty() ? nullptr : Systems().back(); }

void EventSystem::OnEnable() { Systems().push_back(this); }
void EventSystem::OnDisable() { std::erase(Systems(), this); }

void EventSystem::SetSelected(SceneObject* object) {
    SceneObject* old = selected_.get();
    if (old == object) return;
    selected_ = object;
    Execute<ISelectHandler>(old, [](ISelectHandler& h) { h.OnDeselect(); });
    Execute<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
}

void EventSystem::Update() {
    ProcessPointer(Input::PointerPosition(), Input::GetPointerDown(), Input::GetPointer(),
                   Input::GetPointerUp());
}

void EventSystem::ProcessPointer(Vec2 position, bool down, bool held, bool up) {
    PointerEventData& e = pointer_;
    if (!down && !held && !up && !pressed_) return;  // nothing to tell anyone
    Graphic* hitGraphic = RaycastUi(position);
    SceneObject* hit = hitGraphic ? &hitGraphic->sceneObject() : nullptr;
    e.position = position;
    e.hit = hit;
    e.pointerEnter = hit;

    if (down) {
        e.pressPosition = position;
        e.delta = {0, 0};
        e.dragging = false;
        e.eligibleForClick = true;
        SceneObject* press = FindEventHandler<IPointerDownHandler>(hit);
        Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
        if (!press) press = FindEventHandler<IPointerClickHandler>(hit);
        e.pointerPress = press;
        e.pointerDrag = FindEventHandler<IDragHandler>(hit);
        if (!e.pointerDrag) e.pointerDrag = FindEventHandler<IBeginDragHandler>(hit);
        // A press on nothing selectable clears the selection; a press on a handler selects it.
        SetSelected(FindEventHandler<ISelectHandler>(hit));
        lastPosition_ = position;
        pressed_ = true;
    }

    if (pressed_ && (held || up) && !down) {
        e.delta = position - lastPosition_;
        lastPosition_ = position;
        SceneObject* drag = e.pointerDrag.get();
        if (drag && !e.dragging && (position - e.pressPosition).length() >= dragThreshold_) {
            Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
            e.dragging = true;
            // A drag is no click: release the press.
            if (e.pointerPress.get() != drag) {
                Execute<IPointerUpHandler>(e.pointerPress.get(),
                                           [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
                e.pointerPress = nullptr;
            }
            e.eligibleForClick = false;
        }
        if (e.dragging && drag && (e.delta.x != 0 || e.delta.y != 0))
            Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(e); });
    }

    if (pressed_ && up) {
        SceneObject* press = e.pointerPress.get();
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        if (press && e.eligibleForClick && FindEventHandler<IPointerClickHandler>(hit) == press) {
            ++e.clickCount;
            Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
        }
        if (e.dragging) {
            Execute<IDropHandler>(FindEventHandler<IDropHandler>(hit),
                                  [&](IDropHandler& h) { h.OnDrop(e); });
            Execute<IEndDragHandler>(e.pointerDrag.get(), [&](IEndDragHandler& h) { h.OnEndDrag(e); });
        }
        e.pointerPress = nullptr;
        e.pointerDrag = nullptr;
        e.dragging = false;
        e.eligibleForClick = false;
        pressed_ = false;
    }
}

}  // namespace engine
