/*
 * Turns pointer samples into press, drag, click, drop and selection calls on scene objects. Each
 * frame Update passes the input state to ProcessPointer, which finds the top graphic with
 * RaycastUi, walks upward from it to an object that handles the event, and delivers through Send.
 * Between samples pointer_ remembers which objects took the press and the drag, so later events
 * reach them even when the pointer has moved off. Movement and release count only after a press,
 * which pressed_ records.
 */
#include "engine/ui/event_system.h"

#include <algorithm>
#include <array>

#include "engine/core/static_reset.h"
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_cache.h"
#include "engine/ui/graphic.h"
#include "engine/ui/group_opacity.h"
#include "engine/ui/rect_math.h"
#include "engine/ui/type_cast.h"

namespace engine {
namespace {

// Enabled systems in the order they were enabled; the last is current, and disabling it hands the
// role back to the one before.
std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> s;
    return s;
}

// Runs H's handler on every active component of `target` that implements it.
template <class H, class F>
void Execute(SceneObject* target, F&& call) {
    if (!target) return;
    // Collected before the first call, so a handler that adds or removes components does not
    // disturb the walk over the component list.
    std::vector<H*> handlers;
    for (const auto& c : target->components()) {
        auto* h = dynamic_cast<H*>(c.get());
        if (!h) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled()) continue;
        handlers.push_back(h);
    }
    for (H* h : handlers) call(*h);
}

// Sends one pointer event. Its handlers share one copy of the pointer's data, so a handler may
// change it for the handlers after it (a drag delta converted to canvas units); the next event
// starts again from the pointer's own values, so no change is applied twice.
template <class H>
void Send(SceneObject* target, const PointerEventData& pointer,
          void (H::*handler)(PointerEventData&)) {
    PointerEventData data = pointer;
    Execute<H>(target, [&](H& h) { (h.*handler)(data); });
}

}  // namespace

KORVEL_STATIC_RESET(EventSystemState) {
    Systems().clear();
}

void CollectCanvasGraphics(const Canvas& canvas, std::vector<CanvasGraphic>& out) {
    CanvasCacheFor(canvas).Collect(out);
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
    const auto roots = Canvas::RootsInDrawOrder();
    // Roots come lowest first, so walking backwards makes the first hit the topmost one.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        const auto view = (*it)->cameraView();
        if (Graphic* hit = CanvasCacheFor(**it).Raycast(screen, view ? &*view : nullptr))
            return hit;
    }
    return nullptr;
}

EventSystem* EventSystem::current() {
    return Systems().empty() ? nullptr : Systems().back();
}

void EventSystem::OnEnable() {
    Systems().push_back(this);
}
void EventSystem::OnDisable() {
    std::erase(Systems(), this);
}

void EventSystem::SetSelected(SceneObject* object) {
    SceneObject* old = selected_.get();
    if (old == object) return;
    // Stored before the callbacks, so a handler that reads selected() sees the new object, and one
    // that selects again starts from it.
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
    // An idle pointer costs no hit test; pointer_ then keeps its last position and hit.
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
        Send(press, e, &IPointerDownHandler::OnPointerDown);
        // The click handler takes the press only when no object from the hit upward handles the
        // down event, so an object that handles just clicks can still be pressed.
        if (!press) press = FindEventHandler<IPointerClickHandler>(hit);
        e.pointerPress = press;
        e.pointerDrag = FindEventHandler<IDragHandler>(hit);
        if (!e.pointerDrag) e.pointerDrag = FindEventHandler<IBeginDragHandler>(hit);
        // A press on nothing selectable clears the selection; a press on a handler selects it.
        SetSelected(FindEventHandler<ISelectHandler>(hit));
        lastPosition_ = position;
        pressed_ = true;
    }

    // A sample with both down and up skips this block but still reaches the release below, so a
    // quick tap can complete as a click.
    if (pressed_ && (held || up) && !down) {
        // The delta is per sample, so movement before the threshold is not reported: with a
        // threshold of 10, a press at x = 100 and samples at 106 and 112 begin the drag at 112 and
        // send a delta of 6.
        e.delta = position - lastPosition_;
        lastPosition_ = position;
        SceneObject* drag = e.pointerDrag.get();
        if (drag && !e.dragging && (position - e.pressPosition).length() >= dragThreshold_) {
            Send(drag, e, &IBeginDragHandler::OnBeginDrag);
            e.dragging = true;
            // A drag is no click: release the press.
            if (e.pointerPress.get() != drag) {
                Send(e.pointerPress.get(), e, &IPointerUpHandler::OnPointerUp);
                e.pointerPress = nullptr;
            }
            // Cleared also when the drag object keeps the press: it gets its pointer-up at
            // release, but no click.
            e.eligibleForClick = false;
        }
        if (e.dragging && drag && (e.delta.x != 0 || e.delta.y != 0))
            Send(drag, e, &IDragHandler::OnDrag);
    }

    if (pressed_ && up) {
        SceneObject* press = e.pointerPress.get();
        Send(press, e, &IPointerUpHandler::OnPointerUp);
        // A click needs the release to find the same click handler that took the press; sliding
        // off it and letting go gives only the pointer-up.
        if (press && e.eligibleForClick && FindEventHandler<IPointerClickHandler>(hit) == press) {
            ++e.clickCount;
            Send(press, e, &IPointerClickHandler::OnPointerClick);
        }
        if (e.dragging) {
            // Drop goes before end-drag, and both before pointerDrag is cleared, so a drop handler
            // can still read what was dragged.
            Send(FindEventHandler<IDropHandler>(hit), e, &IDropHandler::OnDrop);
            Send(e.pointerDrag.get(), e, &IEndDragHandler::OnEndDrag);
        }
        e.pointerPress = nullptr;
        e.pointerDrag = nullptr;
        e.dragging = false;
        e.eligibleForClick = false;
        pressed_ = false;
    }
}

}  // namespace engine
