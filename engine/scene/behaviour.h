#pragma once
// A component with an enabled flag and the per-frame calls. "Active and enabled" means enabled
// and on an object active in the hierarchy.
//
// Lifecycle: Awake (once, when the object is first active), OnEnable (each time it becomes active
// and enabled), Start (once, at the start of the first frame in which it is active and enabled),
// Update / FixedUpdate / LateUpdate (while active and enabled, in ascending execution order of
// the type, ties in creation order), OnDisable (each time it stops being active and enabled),
// OnDestroy (once, when destroyed), OnApplicationPause (application paused or resumed).
#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/scene/behaviour_pool.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_object.h"

namespace engine {

class Behaviour : public Component {
    KORVEL_TYPE(Behaviour, Component);

    // Behaviours live in the behaviour pool (see behaviour_pool.h): the per-frame walks then read
    // them in creation order from contiguous memory.
    static void* operator new(std::size_t size) { return behaviour_pool::Allocate(size); }
    static void operator delete(void* p, std::size_t size) { behaviour_pool::Free(p, size); }
    // Over-aligned types keep the heap's aligned allocation.
    static void* operator new(std::size_t size, std::align_val_t align) {
        return ::operator new(size, align);
    }
    static void operator delete(void* p, std::size_t size, std::align_val_t align) {
        ::operator delete(p, size, align);
    }

    bool enabled() const { return enabled_; }
    // Enables or disables; OnEnable/OnDisable follow when the object is active.
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return activeAndEnabled_; }

    // Starts a frame routine owned by this behaviour (see routine.h). The body runs at once to its
    // first suspension. On an inactive object nothing starts: a warning is logged and the handle
    // is empty.
    RoutineHandle StartRoutine(Routine routine);
    // Stops a routine (any routine's handle works; an empty or finished handle is ignored).
    void StopRoutine(const RoutineHandle& handle);
    // Stops every routine this behaviour started.
    void StopAllRoutines();

  protected:
    Behaviour() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The default implementations take the behaviour off the per-frame lists after one call,
    // so only types that override them cost anything per frame (an override must therefore not
    // call the base version).
    virtual void Update() { callbacks_ &= ~kUpdate; }
    virtual void FixedUpdate() { callbacks_ &= ~kFixedUpdate; }
    virtual void LateUpdate() { callbacks_ &= ~kLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) { (void)paused; }

  private:
    friend struct Lifecycle;
    static constexpr uint8_t kUpdate = 1, kFixedUpdate = 2, kLateUpdate = 4;

    bool enabled_ = true;
    bool activeAndEnabled_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool startPending_ = false;
    uint8_t callbacks_ = kUpdate | kFixedUpdate | kLateUpdate;
    int routineCount_ = 0;
};

}  // namespace engine
