#pragma once
// The event system: turns the pointer into events on UI objects. Hit tests run over the root
// canvases from the top (highest sort order) and, inside a canvas, in reverse draw order; a
// graphic is hit when it is a touch target, the point is inside it and every group above it
// blocks input. Events go to the first object, from the hit upward, that handles them.
// A press that moves more than `dragThreshold` pixels becomes a drag.
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/ui/group_opacity.h"
#include "engine/ui/pointer_event.h"

namespace engine {

class Graphic;
class Canvas;

class EventSystem : public Behaviour {
    KORVEL_TYPE(EventSystem, Behaviour);

    EventSystem() = default;

    // The enabled event system (the last one enabled), or null.
    static EventSystem* current();

    // The object that has keyboard focus and receives submit/typing, or null.
    SceneObject* selected() const { return selected_.get(); }
    // Changes the selected object, telling the old and new one (ISelectHandler).
    void SetSelected(SceneObject* object);

    // Feeds one pointer sample; Update calls this with engine::Input each frame.
    void ProcessPointer(Vec2 position, bool down, bool held, bool up);
    // The pointer's state between events (the current press and drag).
    const PointerEventData& pointer() const { return pointer_; }

    // Registered field.
    float dragThreshold_ = 10;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    PointerEventData pointer_;
    Vec2 lastPosition_;
    bool pressed_ = false;
    Ref<SceneObject> selected_;
};

// A graphic of a canvas with the group values in force on it.
struct CanvasGraphic {
    Graphic* graphic = nullptr;
    GroupState groups;
};
// Every graphic of a root canvas in draw order (active and enabled, depth first).
std::vector<Graphic*> GraphicsInDrawOrder(const Canvas& canvas);
// The same walk, with the combined group values of each graphic.
void CollectCanvasGraphics(const Canvas& canvas, std::vector<CanvasGraphic>& out);
// The topmost touch target under a screen point, or null. Lays the canvases out first.
Graphic* RaycastUi(Vec2 screen);

// The first object from `start` upward with an active handler of type H (null when none).
template <class H>
SceneObject* FindEventHandler(SceneObject* start);

}  // namespace engine

#include "engine/scene/scene_object.h"

namespace engine {
template <class H>
SceneObject* FindEventHandler(SceneObject* start) {
    for (Transform* t = start ? &start->transform() : nullptr; t; t = t->parent()) {
        for (const auto& c : t->sceneObject().components()) {
            if (!dynamic_cast<H*>(c.get())) continue;
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled())
                continue;
            return &t->sceneObject();
        }
    }
    return nullptr;
}
}  // namespace engine
