/*
 * Runs coroutine routines inside the frame. Launch gives a routine a slot and a fresh id and
 * resumes it at once; a co_await that suspends it leaves either a ticket in one of the scheduler's
 * queues or an entry in another routine's waiters. The Run methods turn tickets back into Resume
 * calls, and AfterRun passes a finished or stopped routine to Finish, which frees the slot,
 * destroys the frame and resumes the waiters. Handles, tickets and waiters name a routine by slot
 * and id, so Lookup must confirm it still exists before its state is touched.
 */
#include "engine/scene/routine.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/profiler.h"
#include "engine/scene/lifecycle.h"
#include "engine/scene/routine_scheduler.h"

namespace engine {

namespace {

std::vector<RoutineScheduler*>& Schedulers() {
    static std::vector<RoutineScheduler*> all;
    return all;
}
uint32_t nextSchedulerId = 0;
// One counter serves the schedulers of all Worlds, so routines that use the same slot number in
// two Worlds still have different ids.
uint64_t nextRoutineId = 0;

// Must match the kinds that Suspend puts in frameQueue_, because RunFrameWaits drops a ticket
// whose routine waits for anything else.
bool IsFrameWait(detail::WaitKind k) {
    return k == detail::WaitKind::NextFrame || k == detail::WaitKind::Seconds ||
           k == detail::WaitKind::SecondsRealtime || k == detail::WaitKind::Until;
}

}  // namespace

// ---- Routine ------------------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() noexcept {
    std::string what = "unknown exception";
    try {
        // Rethrowing is possible because the coroutine calls this from inside its own catch block.
        // Afterwards it goes to its final suspend point, so AfterRun sees done() and ends it like
        // a normal return.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::string owner =
        state.ownerObject ? "'" + state.ownerObject->name() + "'" : "a routine owner";
    Log::Error("Routine: a routine of " + owner + " threw and was ended: " + what);
}

detail::HandleAwaiter Routine::promise_type::await_transform(const RoutineHandle& h) {
    return RoutineScheduler::AwaitHandle(state, h);
}

detail::NestedAwaiter Routine::promise_type::await_transform(Routine&& r) {
    return {&state, r.Release()};
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

bool RoutineHandle::running() const {
    // The scheduler is found by id rather than by pointer, so a handle may outlive its World and
    // then simply reads as not running.
    RoutineScheduler* s = RoutineScheduler::FromId(scheduler_);
    return s && s->Lookup(slot_, id_) != nullptr;
}

void RoutineHandle::Stop() const {
    if (RoutineScheduler* s = RoutineScheduler::FromId(scheduler_)) s->Stop(*this);
}

// ---- awaiters -----------------------------------------------------------------------------

namespace detail {

void WaitAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
    state->scheduler->Suspend(*state, kind, amount, std::move(condition));
}

bool HandleAwaiter::await_ready() const noexcept {
    return state->scheduler->Lookup(slot, id) == nullptr;
}

bool HandleAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
    return state->scheduler->WaitOn(*state, slot, id);
}

bool NestedAwaiter::await_ready() noexcept {
    return !child;
}

bool NestedAwaiter::await_suspend(std::coroutine_handle<>) noexcept {
    // The child runs inside this call, up to its first suspension. If it has already ended, false
    // lets the parent continue without suspending; otherwise the parent joins the child's waiters.
    if (!state->scheduler->StartNested(*state, child, slot, id)) return false;
    return state->scheduler->WaitOn(*state, slot, id);
}

}  // namespace detail

// ---- scheduler ----------------------------------------------------------------------------

RoutineScheduler::RoutineScheduler(World& world) : world_(world), id_(++nextSchedulerId) {
    Schedulers().push_back(this);
}

RoutineScheduler::~RoutineScheduler() {
    StopAll();
    auto& all = Schedulers();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

RoutineScheduler* RoutineScheduler::FromId(uint32_t id) {
    if (id == 0) return nullptr;
    for (RoutineScheduler* s : Schedulers())
        if (s->id_ == id) return s;
    return nullptr;
}

detail::RoutineState* RoutineScheduler::Lookup(uint32_t slot, uint64_t id) const {
    if (id == 0 || slot >= entries_.size()) return nullptr;
    const Entry& e = entries_[slot];
    // A reused slot carries a new id, so old references miss. If slot 3 held id 7 and now holds id
    // 12, a ticket {3, 7} gives null.
    return e.id == id ? e.state : nullptr;
}

RoutineHandle RoutineScheduler::Start(Behaviour& owner, Routine routine) {
    // Release takes the frame away from the Routine parameter, so from here each path must either
    // launch it or destroy it.
    auto h = routine.Release();
    if (!h) return {};
    SceneObject& obj = owner.sceneObject();
    const bool tearingDown = Lifecycle::State(world_).tearingDown;
    // Only the object's active state counts here, not whether the behaviour is enabled. A refused
    // start returns an empty handle, and during teardown it does so without a warning.
    if (tearingDown || !obj.activeInHierarchy() || Lifecycle::Dying(owner) ||
        owner.destroyRequested()) {
        if (!tearingDown)
            Log::Warning("StartRoutine(): '" + obj.name() +
                         "' is inactive; the routine was not started");
        h.destroy();
        return {};
    }
    return Launch(owner, h, h.promise().state);
}

RoutineHandle RoutineScheduler::Launch(Behaviour& owner, std::coroutine_handle<> handle,
                                       detail::RoutineState& st) {
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(entries_.size());
        entries_.push_back({});
    }
    uint64_t id = ++nextRoutineId;
    st.handle = handle;
    st.scheduler = this;
    st.owner = &owner;
    st.ownerObject = &owner.sceneObject();
    st.slot = slot;
    st.id = id;
    // The entry and the state must be complete before Resume, since the body may use its own
    // scheduler, slot and id right away.
    entries_[slot] = {&st, id};
    Lifecycle::CountRoutine(owner, +1);
    ++running_;
    Resume(st);
    // Built from the local copies because the routine may have ended inside Resume, which destroys
    // the frame that holds `st`.
    return RoutineHandle(id_, slot, id);
}

void RoutineScheduler::Resume(detail::RoutineState& st) {
    // The old wait is cleared before the body runs, so whatever kind is set afterwards comes from
    // the next co_await.
    st.wait = detail::WaitKind::None;
    st.condition = nullptr;
    st.running = true;
    profile::Zone zone("routine", "routine");
    st.handle.resume();
    st.running = false;
    // May destroy `st`, so nothing after this call may read it.
    AfterRun(st);
}

void RoutineScheduler::AfterRun(detail::RoutineState& st) {
    if (st.handle.done() || st.stopRequested) Finish(st);
}

void RoutineScheduler::ReleaseSlot(detail::RoutineState& st) {
    entries_[st.slot] = {};
    freeSlots_.push_back(st.slot);
    // Uses st.owner, so a behaviour has to outlive the routines it owns.
    Lifecycle::CountRoutine(*st.owner, -1);
    --running_;
}

void RoutineScheduler::Finish(detail::RoutineState& st) {
    if (st.finished) return;
    st.finished = true;
    // The list is moved out first because it lives in the coroutine frame that is destroyed below.
    auto waiters = std::move(st.waiters);
    // The slot is freed before the frame is destroyed, so destructors of the routine's locals
    // already see it as not running.
    ReleaseSlot(st);
    st.handle.destroy();  // destroys `st` too
    if (Lifecycle::State(world_).tearingDown) return;
    // Each waiter is looked up again, since resuming an earlier one can stop or end a later one. A
    // waiter that ends here resumes its own waiters in turn, within the same call.
    for (auto [slot, id] : waiters)
        if (detail::RoutineState* w = Lookup(slot, id))
            if (w->wait == detail::WaitKind::Routine && !w->running) Resume(*w);
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
    if (handle.scheduler_ != id_) return;
    detail::RoutineState* st = Lookup(handle.slot_, handle.id_);
    if (!st) return;
    if (st->running)
        st->stopRequested = true;  // ends when it next suspends
    else
        Finish(*st);
}

void RoutineScheduler::StopAllOf(const Behaviour& owner) {
    // Handles are collected first because Stop can resume waiters, and those may start routines
    // and reallocate entries_. Stop checks each handle again, so one that ended meanwhile is
    // skipped.
    std::vector<RoutineHandle> list;
    for (uint32_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].state && entries_[i].state->owner == &owner)
            list.push_back(RoutineHandle(id_, i, entries_[i].id));
    for (auto& h : list) Stop(h);
}

void RoutineScheduler::StopAllOf(const SceneObject& object) {
    std::vector<RoutineHandle> list;
    // Matches the object, so this covers routines of all its behaviours, not just one.
    for (uint32_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].state && entries_[i].state->ownerObject == &object)
            list.push_back(RoutineHandle(id_, i, entries_[i].id));
    for (auto& h : list) Stop(h);
}

void RoutineScheduler::StopAll() {
    for (uint32_t i = 0; i < entries_.size(); ++i)
        if (detail::RoutineState* st = entries_[i].state) {
            if (st->running)
                st->stopRequested = true;
            else
                Finish(*st);
        }
}

void RoutineScheduler::Suspend(detail::RoutineState& st, detail::WaitKind kind, double amount,
                               std::function<bool()> condition) {
    const TimeState& t = world_.time();
    st.wait = kind;
    // RunFrameWaits compares this with the current frame, so a wait that begins in frame 10 is not
    // met before frame 11, even for Seconds{0} or an Until that is already true.
    st.waitFrame = t.frameCount;
    st.condition = std::move(condition);
    Ticket ticket{st.slot, st.id};
    switch (kind) {
        case detail::WaitKind::Seconds:
            // Outside a fixed step, Seconds{0.5} at time 2.0 gives a deadline of 2.5.
            st.deadline = (t.inFixedStep ? t.fixedTime : t.time) + amount;
            frameQueue_.push_back(ticket);
            break;
        case detail::WaitKind::SecondsRealtime:
            st.deadline = t.realtimeSinceStartup + amount;
            frameQueue_.push_back(ticket);
            break;
        case detail::WaitKind::NextFrame:
        case detail::WaitKind::Until:
            frameQueue_.push_back(ticket);
            break;
        case detail::WaitKind::EndOfFrame:
            endOfFrameQueue_.push_back(ticket);
            break;
        case detail::WaitKind::FixedStep:
            fixedQueue_.push_back(ticket);
            break;
        default:
            break;
    }
}

detail::HandleAwaiter RoutineScheduler::AwaitHandle(detail::RoutineState& waiter,
                                                    const RoutineHandle& h) {
    return {&waiter, h.slot_, h.id_};
}

bool RoutineScheduler::StartNested(detail::RoutineState& parent, std::coroutine_handle<> child,
                                   uint32_t& slot, uint64_t& id) {
    // Restores the promise type that the awaiter's untyped handle lost. This holds only for
    // handles that came from a Routine, since from_address does not check.
    auto typed = std::coroutine_handle<Routine::promise_type>::from_address(child.address());
    RoutineHandle h = Launch(*parent.owner, child, typed.promise().state);
    slot = h.slot_;
    id = h.id_;
    return Lookup(slot, id) != nullptr;
}

bool RoutineScheduler::WaitOn(detail::RoutineState& waiter, uint32_t slot, uint64_t id) {
    detail::RoutineState* target = Lookup(slot, id);
    if (!target) return false;
    // A routine in its own waiters would resume only after its own end, so the wait is refused and
    // the body goes on.
    if (target == &waiter) {
        Log::Error("Routine: a routine cannot wait on itself; continuing");
        return false;
    }
    waiter.wait = detail::WaitKind::Routine;
    target->waiters.push_back({waiter.slot, waiter.id});
    return true;
}

void RoutineScheduler::ResumeAll(std::vector<Ticket>& queue, detail::WaitKind kind) {
    if (queue.empty()) return;
    // Routines that wait again while resumed join the queue for the next pass.
    std::vector<Ticket> batch;
    // Swapping also keeps the loop valid, because resumed routines push onto `queue` while the
    // batch is walked.
    batch.swap(queue);
    for (auto [slot, id] : batch)
        if (detail::RoutineState* st = Lookup(slot, id))
            if (st->wait == kind && !st->running) Resume(*st);
}

void RoutineScheduler::RunFixedStep() {
    ResumeAll(fixedQueue_, detail::WaitKind::FixedStep);
}

void RoutineScheduler::RunEndOfFrame() {
    ResumeAll(endOfFrameQueue_, detail::WaitKind::EndOfFrame);
}

void RoutineScheduler::RunFrameWaits() {
    if (frameQueue_.empty()) return;
    std::vector<Ticket> batch;
    batch.swap(frameQueue_);
    scratch_.clear();
    const TimeState& t = world_.time();
    for (auto [slot, id] : batch) {
        detail::RoutineState* st = Lookup(slot, id);
        // Drops tickets of routines that have ended. Those still waiting must be put back below,
        // as the swap emptied the queue.
        if (!st || !IsFrameWait(st->wait) || st->running) continue;
        bool ready = false;
        if (st->waitFrame < t.frameCount) {
            switch (st->wait) {
                case detail::WaitKind::NextFrame:
                    ready = true;
                    break;
                // A small tolerance absorbs the rounding of float durations and summed steps.
                case detail::WaitKind::Seconds:
                    // Seconds{0.1f} begun at 2.0 has a deadline near 2.1000000015, which a clock
                    // at 2.1 would miss by a frame without the margin.
                    ready = t.time + 1e-5 >= st->deadline;
                    break;
                case detail::WaitKind::SecondsRealtime:
                    ready = t.realtimeSinceStartup + 1e-5 >= st->deadline;
                    break;
                case detail::WaitKind::Until:
                    try {
                        // An empty condition counts as true, so such a wait ends in the next
                        // frame.
                        ready = !st->condition || st->condition();
                    } catch (...) {
                        Log::Error("Routine: an Until condition threw; the routine was stopped");
                        // The condition runs outside the coroutine, so its exception never reaches
                        // unhandled_exception and the routine has to be ended here. Its waiters
                        // still resume.
                        Finish(*st);
                        continue;
                    }
                    break;
                default:
                    break;
            }
        }
        if (ready)
            Resume(*st);
        else
            scratch_.push_back({slot, id});
    }
    // Still waiting: ahead of the ones that began waiting during this pass.
    scratch_.insert(scratch_.end(), frameQueue_.begin(), frameQueue_.end());
    // The queue keeps its order: if A and B still wait and C began waiting during the pass, the
    // next pass checks A, B, C.
    frameQueue_.swap(scratch_);
}

}  // namespace engine
