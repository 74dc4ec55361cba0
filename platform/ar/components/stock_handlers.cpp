/*
 * Shows or hides what hangs below an image target as its tracking status changes, and hides the
 * target's own renderer at start. The first component subscribes to the target in Start and
 * unsubscribes in OnDestroy; in between, each status callback switches the renderers.
 */
#include "platform/ar/components/stock_handlers.h"

#include "engine/core/type_builder.h"
#include "engine/gfx/renderer.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"
#include "platform/ar/components/image_target.h"

namespace platform::ar {

KORVEL_REGISTER(TargetFoundLostHandler) {}
KORVEL_REGISTER(TargetPlaceholderOff) {}

TargetFoundLostHandler::TargetFoundLostHandler() = default;

void TargetFoundLostHandler::Start() {
    target_ = GetComponent<ImageTargetBehaviour>();
    if (!target_) return;
    handler_ = target_->RegisterStatusHandler(
        [this](TargetStatus, TargetStatus now) { Show(IsFound(now)); });
}

void TargetFoundLostHandler::OnDestroy() {
    // The callback captures this object, so it must not outlive it. A zero handle means that
    // nothing was registered.
    if (target_ && handler_) target_->UnregisterStatusHandler(handler_);
    handler_ = 0;
}

void TargetFoundLostHandler::Show(bool on) {
    found_ = on;
    // The renderers of the children only: the target's own renderer is its placeholder.
    for (engine::Transform* child : transform().children())
        for (auto* r : child->sceneObject().GetComponentsInChildren<engine::Renderer>(true))
            r->SetEnabled(on);
}

TargetPlaceholderOff::TargetPlaceholderOff() = default;

void TargetPlaceholderOff::Start() {
    if (auto* r = GetComponent<engine::Renderer>()) r->SetEnabled(false);
}

}  // namespace platform::ar
