#pragma once
// The scene's private state and its one owner (not a public header). Lifecycle is the only friend
// of World, SceneObject, Component, Behaviour and Transform: creation, activation, Start and the
// per-frame calls live in lifecycle.cpp, destruction in destroy_phase.cpp, and the rest of the
// scene library changes lifecycle state only through here.
#include <exception>
#include <memory>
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
    int building = 0;               // > 0 while a scene file or a copy is built: no lifecycle calls
    bool tearingDown = false;
    bool hooksDirty = false;
};

struct Lifecycle {
    // Creation and activation --------------------------------------------------------------
    // A new active object with only a transform, under `parent` (null or of another World: a
    // root).
    static SceneObject* NewObject(World& w, std::string name, Transform* parent);
    // Attaches a component; an active object's behaviour gets Awake and OnEnable at once. A
    // Transform subclass takes the place of the object's transform.
    static Component* Attach(SceneObject& o, std::unique_ptr<Component> c);
    // Recomputes activeInHierarchy below `o` and sends Awake/OnEnable/OnDisable as needed.
    static void RefreshActive(SceneObject& o);
    // Brings a behaviour's active-and-enabled state up to date (OnEnable/OnDisable, Start queue).
    static void RefreshBehaviour(Behaviour& b);
    // After a re-parent: OnTransformParentChanged on the object's components, then activation.
    static void ParentChanged(Transform& t);
    // The object becomes a hidden persistent routine owner (see World::RoutineOwner).
    static void Hide(SceneObject& o);
    // The hierarchy below `root` becomes a stored template: never active, never updated.
    static void MakeTemplate(SceneObject& root);

    // While a BuildScope lives, objects built in the World stay asleep: no lifecycle call runs
    // until RefreshActive wakes their roots (scene files, copies of templates).
    class BuildScope {
      public:
        explicit BuildScope(World& w) : impl_(*w.impl_) { ++impl_.building; }
        ~BuildScope() { --impl_.building; }
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

      private:
        World::Impl& impl_;
    };

    // The frame --------------------------------------------------------------------------------
    // Phase 3: Start on every behaviour queued for it, in execution order; they then join the
    // per-frame lists.
    static void RunStartPhase(World& w);
    // Phases 4, 6 and 9: one per-frame callback on every started, active and enabled behaviour.
    static void RunFixedUpdate(World& w);
    static void RunUpdate(World& w);
    static void RunLateUpdate(World& w);
    // OnApplicationPause(paused) to every active and enabled behaviour.
    static void SendApplicationPause(World& w, bool paused);

    // Destruction (destroy_phase.cpp) ----------------------------------------------------------
    static void RequestDestroy(SceneObject& o);
    static void RequestDestroy(Component& c);
    // Phase 12: destroys everything requested, OnDisable and OnDestroy first.
    static void RunDestroyPhase(World& w);
    // Deletes an object tree at once, with no call into it: only for objects that never woke
    // (a scene file refused or dropped while it was being built).
    static void DiscardUnborn(SceneObject& root);
    // Ends behaviours that die together: OnDisable for those still active and enabled (their
    // routines stop), then OnDestroy for those that got Awake.
    static void EndBehaviours(World& w, const std::vector<Behaviour*>& behaviours);
    // The World's end: every routine stops, then every behaviour ends as above.
    static void Teardown(World& w);

    // State the rest of the library reads ---------------------------------------------------
    static World::Impl& State(World& w) { return *w.impl_; }
    // Something that changes what a walk of the hierarchy meets happened (see hierarchyVersion).
    static void HierarchyChanged(World& w) { ++w.impl_->hierarchyVersion; }
    static bool IsAttached(const Component& c) { return c.object_ != nullptr; }
    // True while the component is being destroyed in a destroy pass (or the World ends).
    static bool Dying(const Component& c) { return c.dying_; }
    // The per-frame callbacks a behaviour still wants (see Behaviour::Update).
    static uint8_t Callbacks(const Behaviour& b) { return b.callbacks_; }
    // The scheduler counts the routines of each behaviour and of its object (+1 started, -1
    // ended), so that stopping them all costs nothing when there are none.
    static void CountRoutine(Behaviour& owner, int delta);
};

namespace detail {

// Runs a user callback; an exception is logged, never thrown through the frame.
template <class F>
void SafeCall(const Component& c, const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(std::string(what) + "(): " + c.Type().name() + " on '" + c.name() +
                   "' threw: " + e.what());
    } catch (...) {
        Log::Error(std::string(what) + "(): " + c.Type().name() + " on '" + c.name() + "' threw");
    }
}

}  // namespace detail

}  // namespace engine
