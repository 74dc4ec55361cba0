/*
 * Connects a behaviour's enabled flag to the lifecycle and its routines to the world's routine
 * set, which is reached only after checking that the behaviour is attached.
 */
#include "engine/scene/behaviour.h"

#include "engine/core/type_builder.h"
#include "engine/scene/lifecycle.h"

namespace engine {

KORVEL_REGISTER(Behaviour) {
    // Registers the setter, so writes through the property also refresh the lifecycle.
    type.Property("enabled", &Self::enabled, &Self::SetEnabled);
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Lifecycle::RefreshBehaviour(*this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    if (!Lifecycle::IsAttached(*this)) {
        Log::Warning("Behaviour::StartRoutine(): the behaviour is not attached; nothing started");
        return {};
    }
    return sceneObject().world().routines().Start(*this, std::move(routine));
}

void Behaviour::StopRoutine(const RoutineHandle& handle) {
    if (Lifecycle::IsAttached(*this)) sceneObject().world().routines().Stop(handle);
}

void Behaviour::StopAllRoutines() {
    // The count avoids a call into the routine set when this behaviour has none.
    if (Lifecycle::IsAttached(*this) && routineCount_ > 0)
        sceneObject().world().routines().StopAllOf(*this);
}

}  // namespace engine
