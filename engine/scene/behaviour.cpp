#include "engine/scene/behaviour.h"

#include "engine/core/type_builder.h"
#include "engine/scene/world_impl.h"

namespace engine {

KORVEL_REGISTER(Behaviour) { type.Property("enabled", &Self::enabled, &Self::SetEnabled); }

Behaviour::Behaviour() { isBehaviour_ = true; }

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_) SceneInternals::RefreshBehaviour(*this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    if (!object_) {
        Log::Warning("Behaviour::StartRoutine(): the behaviour is not attached; nothing started");
        return {};
    }
    return object_->world().routines().Start(*this, std::move(routine));
}

void Behaviour::StopRoutine(const RoutineHandle& handle) {
    if (object_) object_->world().routines().Stop(handle);
}

void Behaviour::StopAllRoutines() {
    if (object_ && routineCount_ > 0) object_->world().routines().StopAllOf(*this);
}

}  // namespace engine
