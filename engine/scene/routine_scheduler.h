#pragma once
// The World's table of running routines and their wait queues. Behaviours use StartRoutine; the
// World drives the queues in its frame phases.
#include <cstdint>
#include <vector>

#include "engine/scene/routine.h"

namespace engine {

class RoutineScheduler {
  public:
    explicit RoutineScheduler(World& world);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Starts a routine owned by `owner`: runs it at once to its first suspension. Refused (warning
    // logged, empty handle, routine destroyed unrun) when the owner's object is not active.
    RoutineHandle Start(Behaviour& owner, Routine routine);
    // Stops one routine; a routine stopping itself ends at its next suspension.
    void Stop(const RoutineHandle& handle);
    // Stops every routine of a behaviour / of all behaviours of an object.
    void StopAllOf(const Behaviour& owner);
    void StopAllOf(const SceneObject& object);
    // Stops everything (World teardown).
    void StopAll();
    // Number of routines running.
    std::size_t runningCount() const { return running_; }

    // Frame phases (called by World).
    void RunFixedStep();
    void RunFrameWaits();  // next frame, seconds, realtime seconds, conditions
    void RunEndOfFrame();

    // The scheduler with this id, or null when its World is gone.
    static RoutineScheduler* FromId(uint32_t id);
    uint32_t id() const { return id_; }

    // Used by the awaiters in routine.h.
    void Suspend(detail::RoutineState& state, detail::WaitKind kind, double amount,
                 std::function<bool()> condition);
    // What `co_await handle` in `waiter` waits on.
    static detail::HandleAwaiter AwaitHandle(detail::RoutineState& waiter, const RoutineHandle& h);
    // Starts a nested routine on the same owner as `parent`; false when it finished at once.
    bool StartNested(detail::RoutineState& parent, std::coroutine_handle<> child, uint32_t& slot,
                     uint64_t& id);
    // Makes `waiter` wait for the routine (slot, id); false when that one is not running.
    bool WaitOn(detail::RoutineState& waiter, uint32_t slot, uint64_t id);
    detail::RoutineState* Lookup(uint32_t slot, uint64_t id) const;

  private:
    struct Entry {
        detail::RoutineState* state = nullptr;
        uint64_t id = 0;
    };
    using Ticket = std::pair<uint32_t, uint64_t>;

    RoutineHandle Launch(Behaviour& owner, std::coroutine_handle<> handle,
                         detail::RoutineState& st);
    void Resume(detail::RoutineState& st);
    void AfterRun(detail::RoutineState& st);
    void Finish(detail::RoutineState& st);
    void ReleaseSlot(detail::RoutineState& st);
    // Resumes every routine of `queue` still waiting for `kind` (fixed step, end of frame).
    void ResumeAll(std::vector<Ticket>& queue, detail::WaitKind kind);

    World& world_;
    uint32_t id_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> freeSlots_;
    std::vector<Ticket> frameQueue_, endOfFrameQueue_, fixedQueue_;
    std::vector<Ticket> scratch_;
    std::size_t running_ = 0;
};

}  // namespace engine
