#pragma once
// The one way the app makes a component that lives outside the scene (the tween runner, the
// GeoIP look-up, the e-mail capture, a page manager when none is in the scene): on first use it
// is added to the hidden persistent object `name` of the current World, which keeps it across
// scene changes, and cached in `instance` until that World goes.
#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/scene/ref.h"
#include "engine/scene/world.h"

namespace korvel {

// The live instance in `instance`, or a new one on the current World's owner object `name`.
// Null (logged) when there is no World.
template <class T>
T* PersistentInstance(engine::Ref<T>& instance, std::string_view name) {
    if (T* existing = instance.get()) return existing;
    engine::World* world = engine::World::Current();
    if (!world) {
        engine::Log::Error(std::string(name) + ": no World to make the " + std::string(name) +
                           " object in");
        return nullptr;
    }
    T& made = world->RoutineOwner<T>(name);
    // A component may register itself as the instance when it is made (the page manager does).
    if (!instance.get()) instance = &made;
    return instance.get();
}

}  // namespace korvel
