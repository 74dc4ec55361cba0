#pragma once
// Frame routines: C++20 coroutines returning Routine, started by a Behaviour with StartRoutine.
// The body runs at once up to its first suspension; each co_await then waits for one of:
//   co_await NextFrame{};           the routine phase of the next frame (after Update)
//   co_await EndOfFrame{};          after rendering of this frame
//   co_await FixedStep{};           after FixedUpdate of the next fixed step
//   co_await Seconds{s};            s seconds of scaled time (stands still at time scale 0)
//   co_await SecondsRealtime{s};    s seconds of unscaled time
//   co_await Until{predicate};      the first routine phase (from the next frame) where it is true
//   co_await OtherRoutine(...);     starts it on the same owner; resumes right after it ends
//   co_await handle;                resumes right after that routine ends (at once if it is not
//                                   running)
//   co_await completion;            a Completion set from any thread (checked like Until)
// Routines take their parameters by value: references would dangle across suspensions. A
// routine belongs to its owner's scene object: deactivating or destroying that object stops it.
// Stopping destroys the coroutine frame without resuming it; routines waiting on it resume.
#include <atomic>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Behaviour;
class SceneObject;
class World;
class RoutineScheduler;
class Routine;
class RoutineHandle;

struct NextFrame {};
struct EndOfFrame {};
struct FixedStep {};
struct Seconds {
    float seconds = 0;
};
struct SecondsRealtime {
    float seconds = 0;
};
struct Until {
    std::function<bool()> condition;
};

// A flag another module sets when a result is ready (any thread); a routine awaits it with
// `co_await *completion` and resumes in the main thread's routine phase after it is set.
class Completion {
  public:
    void Set() { done_.store(true, std::memory_order_release); }
    bool IsSet() const { return done_.load(std::memory_order_acquire); }
    void Reset() { done_.store(false, std::memory_order_release); }

  private:
    std::atomic<bool> done_{false};
};

namespace detail {

enum class WaitKind : uint8_t {
    None,
    NextFrame,
    EndOfFrame,
    FixedStep,
    Seconds,
    SecondsRealtime,
    Until,
    Routine
};

// State of one running routine; lives in the coroutine frame.
struct RoutineState {
    std::coroutine_handle<> handle;
    RoutineScheduler* scheduler = nullptr;
    Behaviour* owner = nullptr;
    SceneObject* ownerObject = nullptr;
    uint32_t slot = 0;
    uint64_t id = 0;
    WaitKind wait = WaitKind::None;
    double deadline = 0;
    int64_t waitFrame = 0;  // frame in which the wait began
    std::function<bool()> condition;
    std::vector<std::pair<uint32_t, uint64_t>> waiters;  // routines waiting on this one
    bool running = false;                                // on the call stack right now
    bool stopRequested = false;                          // stop once it suspends
    bool finished = false;
};

// What co_await on a wait object returns.
struct WaitAwaiter {
    RoutineState* state;
    WaitKind kind;
    double amount = 0;
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) noexcept;
    void await_resume() const noexcept {}
};

// co_await of another routine's handle.
struct HandleAwaiter {
    RoutineState* state;
    uint32_t slot;
    uint64_t id;
    bool await_ready() const noexcept;
    bool await_suspend(std::coroutine_handle<>) noexcept;
    void await_resume() const noexcept {}
};

// co_await of a routine not yet started (runs it on the same owner).
struct NestedAwaiter {
    RoutineState* state;
    std::coroutine_handle<> child;
    uint32_t slot = 0;
    uint64_t id = 0;
    bool await_ready() noexcept;
    bool await_suspend(std::coroutine_handle<>) noexcept;
    void await_resume() const noexcept {}
};

}  // namespace detail

// The coroutine type of frame routines. Move-only; a Routine never started is destroyed unrun.
class Routine {
  public:
    struct promise_type {
        detail::RoutineState state;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        detail::WaitAwaiter await_transform(NextFrame) {
            return {&state, detail::WaitKind::NextFrame};
        }
        detail::WaitAwaiter await_transform(EndOfFrame) {
            return {&state, detail::WaitKind::EndOfFrame};
        }
        detail::WaitAwaiter await_transform(FixedStep) {
            return {&state, detail::WaitKind::FixedStep};
        }
        detail::WaitAwaiter await_transform(Seconds s) {
            return {&state, detail::WaitKind::Seconds, s.seconds};
        }
        detail::WaitAwaiter await_transform(SecondsRealtime s) {
            return {&state, detail::WaitKind::SecondsRealtime, s.seconds};
        }
        detail::WaitAwaiter await_transform(Until u) {
            return {&state, detail::WaitKind::Until, 0, std::move(u.condition)};
        }
        detail::WaitAwaiter await_transform(const Completion& c) {
            return {&state, detail::WaitKind::Until, 0, [&c] { return c.IsSet(); }};
        }
        detail::WaitAwaiter await_transform(std::shared_ptr<Completion> c) {
            return {&state, detail::WaitKind::Until, 0, [c] { return c->IsSet(); }};
        }
        detail::HandleAwaiter await_transform(const RoutineHandle& h);
        detail::HandleAwaiter await_transform(RoutineHandle& h) {
            return await_transform(static_cast<const RoutineHandle&>(h));
        }
        detail::WaitAwaiter await_transform(Completion& c) {
            return await_transform(static_cast<const Completion&>(c));
        }
        detail::NestedAwaiter await_transform(Routine&& r);
        // Anything else cannot be awaited in a frame routine (it would resume off the schedule).
        template <class T>
        void await_transform(T&&) = delete;
    };

    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Gives up ownership of the coroutine (used by the scheduler).
    std::coroutine_handle<promise_type> Release() {
        auto h = handle_;
        handle_ = {};
        return h;
    }
    explicit operator bool() const { return static_cast<bool>(handle_); }

  private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    std::coroutine_handle<promise_type> handle_;
};

// Weak handle to a started routine: it can be stopped, waited on, or asked whether it runs.
// Empty (never running) when the start was refused.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    // True while the routine has neither finished nor been stopped.
    bool running() const;
    // Stops the routine (no effect when it is not running).
    void Stop() const;
    explicit operator bool() const { return id_ != 0; }
    bool operator==(const RoutineHandle&) const = default;

  private:
    friend class RoutineScheduler;
    RoutineHandle(uint32_t scheduler, uint32_t slot, uint64_t id)
        : scheduler_(scheduler), slot_(slot), id_(id) {}
    uint32_t scheduler_ = 0;  // id of the World's scheduler (a destroyed World runs nothing)
    uint32_t slot_ = 0;
    uint64_t id_ = 0;
};

}  // namespace engine
