/*
 * Shows or hides what lies below an image target as its tracking status changes, and keeps the
 * target's own renderers off. StockFoundLostHandler subscribes in Start, passes each reported
 * status to ShowContent and unsubscribes in OnDestroy. StockPlaceholderHider does its work once,
 * in Awake.
 */
#include "korvel/tracking/stock_target_handlers.h"

#include "engine/core/type_builder.h"
#include "engine/gfx/renderer.h"
#include "platform/ar/components/image_target.h"

namespace korvel {

namespace ar = platform::ar;

KORVEL_REGISTER(StockFoundLostHandler) {}
KORVEL_REGISTER(StockPlaceholderHider) {}

void StockFoundLostHandler::Start() {
    ar::ImageTargetBehaviour* target = GetComponent<ar::ImageTargetBehaviour>();
    if (!target) return;
    // The callback holds a Ref and tests it on each call, so a report that finds the handler gone
    // does nothing.
    engine::Ref<StockFoundLostHandler> self(this);
    // Told the current status at once, so the content starts hidden until the target is found.
    handlerId_ = target->RegisterStatusHandler([self](ar::TargetStatus, ar::TargetStatus current) {
        if (StockFoundLostHandler* handler = self.get()) handler->ShowContent(ar::IsFound(current));
    });
}

void StockFoundLostHandler::OnDestroy() {
    if (ar::ImageTargetBehaviour* target = GetComponent<ar::ImageTargetBehaviour>())
        target->UnregisterStatusHandler(handlerId_);
}

void StockFoundLostHandler::ShowContent(bool show) {
    for (engine::Renderer* renderer :
         sceneObject().GetComponentsInChildren<engine::Renderer>(true)) {
        // Skipping the target's own renderers keeps a found target from switching its placeholder
        // on again.
        if (&renderer->sceneObject() == &sceneObject()) continue;
        renderer->SetEnabled(show);
    }
}

void StockPlaceholderHider::Awake() {
    for (engine::Renderer* renderer : sceneObject().GetComponents<engine::Renderer>())
        renderer->SetEnabled(false);
}

void AddStockTargetHandlers(engine::SceneObject& target) {
    // Each component is looked up first, so a repeated call adds no second handler.
    if (!target.GetComponent<StockFoundLostHandler>()) target.AddComponent<StockFoundLostHandler>();
    if (!target.GetComponent<StockPlaceholderHider>()) target.AddComponent<StockPlaceholderHider>();
}

}  // namespace korvel
