#pragma once
// The stock handling a dynamically loaded image target gets: a found/lost handler that shows the
// renderers below the target while it is found and hides them otherwise, and a component that
// switches off the target's own placeholder rendering at run time. The AR tracking engine offers
// no such components, so the app keeps these two small ones beside its data-set loader.
#include "engine/scene/behaviour.h"
#include "engine/scene/scene_object.h"

namespace korvel {

class StockFoundLostHandler : public engine::Behaviour {
    KORVEL_TYPE(StockFoundLostHandler, engine::Behaviour);

    StockFoundLostHandler() = default;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    // Enables or disables every renderer below the target (not the target's own).
    void ShowContent(bool show);
    int handlerId_ = 0;
};

class StockPlaceholderHider : public engine::Behaviour {
    KORVEL_TYPE(StockPlaceholderHider, engine::Behaviour);

    StockPlaceholderHider() = default;

protected:
    void Awake() override;
};

// Adds both stock components to a new target's object.
void AddStockTargetHandlers(engine::SceneObject& target);

}  // namespace korvel
