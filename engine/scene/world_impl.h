#pragma once
// Private state of a World shared by the scene's .cpp files (not a public header).
#include <exception>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace engine {

struct HookEntry {
    int id;
    FramePhase phase;
    int order;
    World::Hook fn;
};

struct World::Impl {
    std::vector<std::unique_ptr<SceneObject>> objects;  // every object, templates included
    std::vector<SceneObject*> roots;                    // scene roots in order (no templates)
    std::vector<SceneObject*> templates;                // template roots
    // Started behaviours per callback, sorted by execution order then creation.
    std::vector<Behaviour*> updateList, fixedList, lateList;
    std::vector<Behaviour*> pendingStart;
    std::vector<Object*> destroyQueue;
    std::vector<HookEntry> hooks, incomingHooks;
    uint64_t hierarchyVersion = 1;  // see World::hierarchyVersion()
    int loading = 0;  // > 0 while a scene file is being built: no lifecycle calls
    bool tearingDown = false;
    bool hooksDirty = false;
};

namespace detail {

// Runs a user callback; an exception is logged, never thrown through the frame.
template <class F> void SafeCall(const Component& c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + "(): " + c.Type().name() + " on '" + c.name() + "' threw: " + e.what());
    } catch (...) {
        Log::Error(std::string(what) + "(): " + c.Type().name() + " on '" + c.name() + "' threw");
    }
}

}  // namespace detail

// Lifecycle helpers implemented in world.cpp (a friend of the scene classes).
struct SceneInternals {
    // Recomputes activeInHierarchy below `o` and sends Awake/OnEnable/OnDisable as needed.
    static void RefreshActive(SceneObject& o);
    // Brings a behaviour's active-and-enabled state up to date (OnEnable/OnDisable, Start queue).
    static void RefreshBehaviour(Behaviour& b);
    // A component was attached to an object of the World.
    static void Attached(Component& c);
    // Phase 12: destroys everything requested, OnDisable and OnDestroy first.
    static void RunDestroyPhase(World& w);
    // Deletes an object tree at once, with no call into it: only for objects that never ran
    // (a scene file refused while it was being built).
    static void DiscardUnborn(SceneObject& root);
    static World::Impl& ImplOf(World& w) { return *w.impl_; }
    // Something that changes what a walk of the hierarchy meets happened (see hierarchyVersion).
    static void HierarchyChanged(World& w) { ++w.impl_->hierarchyVersion; }
    static uint8_t Callbacks(const Behaviour& b) { return b.callbacks_; }
    static void CallUpdate(Behaviour& b) { b.Update(); }
    static void CallFixedUpdate(Behaviour& b) { b.FixedUpdate(); }
    static void CallLateUpdate(Behaviour& b) { b.LateUpdate(); }
};

}  // namespace engine
