#pragma once
// The World: the loaded scene. It owns every scene object and runs the frame, in this order:
//   1 time advances          2 input is polled            3 pending Start calls
//   4 fixed steps (FixedUpdate, then routines waiting for a fixed step; zero or more per frame)
//   5 AR update (hook)       6 Update                      7 routines: next frame, seconds,
//   conditions 8 animation (hook)       9 LateUpdate                 10 rendering (hook)
//  11 routines waiting for the end of the frame           12 deferred destruction   13 present
//  (hook)
// The tree is never changed under a walk: components added during a phase start next frame and
// destruction waits for phase 12.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/time.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/routine_scheduler.h"
#include "engine/scene/scene_object.h"

namespace engine {

enum class FramePhase : int {
    None = 0,
    Time = 1,
    Input = 2,
    Start = 3,
    FixedUpdate = 4,
    ArUpdate = 5,
    Update = 6,
    Routines = 7,
    Animation = 8,
    LateUpdate = 9,
    Rendering = 10,
    EndOfFrame = 11,
    Destroy = 12,
    Present = 13,
};
const char* FramePhaseName(FramePhase phase);

class World {
  public:
    using Hook = std::function<void(World&)>;

    // A World paced by `clock` (default: a fixed step of 1/60 s). Becomes the current World and
    // runs every StaticReset, then installs the global phase hooks.
    explicit World(std::unique_ptr<Clock> clock = nullptr);
    // Disables and destroys every object (OnDisable, then OnDestroy), stopping every routine.
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The current World: the one most recently created or stepped that is still alive (null when
    // none); the Time accessors read its clock. Code holding an object uses that object's
    // world() instead; Current() serves code that holds none (owners made on demand).
    static World* Current();

    // Objects ------------------------------------------------------------------------------
    // A new active object with only a transform, under `parent` (null: a root).
    SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
    // An active object by name (or "/" path: "A/B" matches a B whose parent is an A, "/A/B" starts
    // at a root); hidden and inactive objects are never found. Null when none.
    SceneObject* Find(std::string_view nameOrPath) const;
    // Root objects in order (hidden ones left out; persistent ones included when asked).
    std::vector<SceneObject*> RootObjects(bool includePersistent = true) const;
    // The hidden persistent root `name`, created on first use: the home of code that is not in
    // the scene but owns frame routines or state across scene changes.
    SceneObject& OwnerObject(std::string_view name);
    // A plain behaviour on OwnerObject(name) to start routines on.
    Behaviour& RoutineOwner(std::string_view name);
    // The T on OwnerObject(name), added on first use: the one instance of a component that lives
    // outside the scene.
    template <class T>
    T& RoutineOwner(std::string_view name) {
        SceneObject& owner = OwnerObject(name);
        if (T* existing = owner.GetComponent<T>()) return *existing;
        return *owner.AddComponent<T>();
    }
    // Destroys every object that is not persistent now (between frames: a scene change).
    void UnloadScene();
    // Stored object templates by name (from scene files or AddTemplate); null when unknown.
    SceneObject* FindTemplate(std::string_view name) const;
    // Stores an object hierarchy as a template (it becomes dormant: never active or updated).
    // Moves `root` out of the scene. A name already used is replaced.
    void AddTemplate(SceneObject& root);

    // Frames -------------------------------------------------------------------------------
    // Runs one frame of the thirteen phases.
    void Step();
    void StepFrames(int frames);
    // Runs frames until at least `seconds` of unscaled time passed.
    void StepSeconds(double seconds);
    // A number that changes whenever what a walk of the hierarchy meets may have changed: an
    // object created, destroyed, activated or deactivated, re-parented or moved among its
    // siblings, a component added or destroyed, a behaviour enabled or disabled. Lets a cache
    // built from a walk (the UI's draw order) know when to walk again; poses are not counted.
    uint64_t hierarchyVersion() const;

    // The phase running now (None between frames).
    FramePhase phase() const { return phase_; }

    // Adds a callback to a phase (order ascending within the phase; after the phase's own work
    // for Time, Input, Start, FixedUpdate, ArUpdate, Animation, Rendering and Present hooks
    // are the phase). Returns an id for RemoveHook. Hooks added during a frame run next time.
    int AddHook(FramePhase phase, Hook hook, int order = 0);
    void RemoveHook(int id);
    // Hooks every World created from now on receives (input polling, audio, ...). Usually
    // registered at program start.
    static int AddGlobalHook(FramePhase phase, Hook hook, int order = 0);
    static void RemoveGlobalHook(int id);

    // Sends OnApplicationPause(paused) to every active behaviour (when the state changes).
    void SetApplicationPaused(bool paused);
    bool applicationPaused() const { return paused_; }

    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }
    Clock& clock() { return *clock_; }
    RoutineScheduler& routines() { return *routines_; }

    // Private state (defined only inside the scene library).
    struct Impl;

  private:
    friend struct Lifecycle;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Clock> clock_;
    TimeState time_;
    std::unique_ptr<RoutineScheduler> routines_;
    FramePhase phase_ = FramePhase::None;
    bool paused_ = false;
};

}  // namespace engine
