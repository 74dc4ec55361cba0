#pragma once
// Pointer events and the handler interfaces a component implements to receive them. The event
// system passes one PointerEventData object through every handler of an event, so a handler may
// change it (a drag delta converted to canvas units) and later handlers of that event see the
// change; each event (begin drag, drag, drop, end drag...) starts from the pointer's own values.
#include "engine/math/vec.h"
#include "engine/scene/ref.h"

namespace engine {

class SceneObject;

struct PointerEventData {
    Vec2 position;       // screen pixels, origin bottom-left
    Vec2 pressPosition;  // where the pointer went down
    Vec2 delta;          // movement since the previous event of this pointer
    int pointerId = 0;
    int clickCount = 0;
    bool dragging = false;
    bool eligibleForClick = false;
    Ref<SceneObject> pointerEnter;  // what the pointer is over now
    Ref<SceneObject> pointerPress;  // the object that took the press
    Ref<SceneObject> pointerDrag;   // the object being dragged
    Ref<SceneObject> hit;           // the touch target under the pointer (the raw hit)
};

class IPointerDownHandler {
  public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
  public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
  public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IBeginDragHandler {
  public:
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
  public:
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
  public:
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IDropHandler {
  public:
    virtual ~IDropHandler() = default;
    virtual void OnDrop(PointerEventData& e) = 0;
};
// Told when the object becomes or stops being the selected object.
class ISelectHandler {
  public:
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
    virtual void OnDeselect() = 0;
};

}  // namespace engine
