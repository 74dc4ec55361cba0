#pragma once
// UIDrag: re-publishes the pointer down and drag events of its object as public events, with the
// drag delta first converted from screen pixels to canvas units (divided by the canvas's local
// scale). The conversion is written into the event data itself, so later listeners see it too.
#include <functional>
#include <utility>
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/ui/canvas.h"
#include "engine/ui/pointer_event.h"

namespace korvel {

// An event carrying the pointer event data; listeners may change the data.
class DragEvent {
  public:
    using Callback = std::function<void(engine::PointerEventData&)>;
    // Adds a listener; returns an id for RemoveListener.
    int AddListener(Callback callback) {
        listeners_.emplace_back(++nextId_, std::move(callback));
        return nextId_;
    }
    void RemoveListener(int id) {
        std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
    }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    // Calls every listener in the order added (a listener added meanwhile runs next time).
    void Invoke(engine::PointerEventData& data) const {
        auto snapshot = listeners_;
        for (auto& l : snapshot) l.second(data);
    }

  private:
    std::vector<std::pair<int, Callback>> listeners_;
    int nextId_ = 0;
};

class UIDrag : public engine::Behaviour,
               public engine::IPointerDownHandler,
               public engine::IBeginDragHandler,
               public engine::IDragHandler,
               public engine::IEndDragHandler,
               public engine::IDropHandler {
    KORVEL_TYPE(UIDrag, engine::Behaviour);

    UIDrag() = default;

    // Scene setting: convert the delta to canvas units.
    bool scale = true;

    DragEvent onDown, onBeginDrag, onDrag, onEndDrag, onDrop;

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnBeginDrag(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnEndDrag(engine::PointerEventData& e) override;
    void OnDrop(engine::PointerEventData& e) override;
    // The delta in canvas units: divided by the canvas's local scale (unchanged without a canvas).
    engine::Vec2 Scale(engine::Vec2 delta) const;

  protected:
    void OnEnable() override;

  private:
    void Publish(const DragEvent& event, engine::PointerEventData& e);
    engine::Ref<engine::Canvas> canvas;
};

}  // namespace korvel
