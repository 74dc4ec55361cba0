/*
 * Turns a queue of input events, filled from any thread, into state that stays fixed for a frame.
 * The Queue calls append to the queue under a lock. NewFrame clears the previous frame's
 * transitions, then applies events in order until Apply refuses one; that event and those behind
 * it stay queued for the next poll. The getters read the resulting state without locking, so they
 * belong on the thread that runs NewFrame.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <vector>

#include "engine/core/install.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

constexpr int kKeyCount = static_cast<int>(Key::Count);

enum class EventType { KeyDown, KeyUp, PointerDown, PointerMove, PointerUp, Touch, Text };

// The Queue calls fill this by position, so the member order matters; fields a type does not use
// keep their defaults.
struct Event {
    EventType type;
    Key key = Key::None;
    Vec2 position;
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    std::string text;
};

// lastFramePosition is the base for deltaPosition: the position at the start of the poll, or where
// the finger went down if it began in this one.
struct FingerState {
    Touch touch;
    Vec2 lastFramePosition;
    bool changedThisFrame = false;  // began or ended during this poll
};

// The held flags and positions last across frames; the down, up and changed flags describe one
// poll and are cleared at the next. A changed flag marks a transition already made, which is what
// makes Apply refuse a second one.
struct State {
    std::array<bool, kKeyCount> held{};
    std::array<bool, kKeyCount> down{};
    std::array<bool, kKeyCount> up{};
    std::array<bool, kKeyCount> changed{};

    Vec2 pointer;
    Vec2 pointerLastFrame;
    bool pointerHeld = false;
    bool pointerDown = false;
    bool pointerUp = false;
    bool pointerChanged = false;

    std::vector<FingerState> fingers;  // in the order the fingers went down
    std::string text;

    // Guards `queue` alone during normal running; the rest of the state is not protected by it.
    std::mutex queueMutex;
    std::deque<Event> queue;
};

// Built on first use, so code that runs during static initialisation can already call it.
State& S() {
    static State state;
    return state;
}

// Index 0 and values outside the enum give -1: Apply then discards the event and the getters
// return false, so no array is read out of range.
int KeyIndex(Key key) {
    const int index = static_cast<int>(key);
    return index > 0 && index < kKeyCount ? index : -1;
}

void Enqueue(Event event) {
    auto& s = S();
    std::lock_guard lock(s.queueMutex);
    s.queue.push_back(std::move(event));
}

// The pointer is valid only until `fingers` next grows or shrinks.
FingerState* FindFinger(int fingerId) {
    for (auto& finger : S().fingers) {
        if (finger.touch.fingerId == fingerId) return &finger;
    }
    return nullptr;
}

// Applies one event; false when it would undo a change already made in this poll.
bool Apply(const Event& e) {
    auto& s = S();
    switch (e.type) {
        case EventType::KeyDown:
        case EventType::KeyUp: {
            const int k = KeyIndex(e.key);
            if (k < 0) return true;
            const bool press = e.type == EventType::KeyDown;
            if (s.held[k] == press) return true;  // repeat or stray release: no transition
            // Refusing stops the whole poll, not just this key. With down A, up A, down B queued,
            // the first poll applies down A and stops; the second applies up A and down B
            // together.
            if (s.changed[k]) return false;
            s.changed[k] = true;
            s.held[k] = press;
            (press ? s.down : s.up)[k] = true;
            return true;
        }
        case EventType::PointerMove:
            // Moves are never refused, so several in one poll collapse into the last position.
            s.pointer = e.position;
            return true;
        case EventType::PointerDown:
        case EventType::PointerUp: {
            const bool press = e.type == EventType::PointerDown;
            if (s.pointerHeld != press) {
                // Refused before the position is stored, so the pointer does not jump to the place
                // of a press or release that has not happened yet.
                if (s.pointerChanged) return false;
                s.pointerChanged = true;
                s.pointerHeld = press;
                (press ? s.pointerDown : s.pointerUp) = true;
            }
            s.pointer = e.position;
            return true;
        }
        case EventType::Touch: {
            FingerState* finger = FindFinger(e.fingerId);
            // A finger that ended in this poll: anything more about it waits for the next.
            if (finger && (finger->touch.phase == TouchPhase::Ended ||
                           finger->touch.phase == TouchPhase::Canceled)) {
                return false;
            }
            if (!finger) {
                if (e.phase != TouchPhase::Began) return true;  // not down: ignored
                FingerState added;
                added.touch.fingerId = e.fingerId;
                added.touch.position = added.lastFramePosition = e.position;
                added.touch.phase = TouchPhase::Began;
                // Counts as a change, so an end queued in the same poll waits and the Began phase
                // is seen for a frame.
                added.changedThisFrame = true;
                s.fingers.push_back(added);
                return true;
            }
            if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled) {
                // A finger that only moved in this poll can still end in it; Ended then replaces
                // Moved.
                if (finger->changedThisFrame) return false;
                finger->changedThisFrame = true;
                finger->touch.phase = e.phase;
            } else if (finger->touch.phase == TouchPhase::Stationary) {
                // A finger that began in this poll keeps Began even when it also moves; only its
                // position and delta show the movement.
                finger->touch.phase = TouchPhase::Moved;  // a move, or a repeated Began
            }
            finger->touch.position = e.position;
            return true;
        }
        case EventType::Text:
            s.text += e.text;
            return true;
    }
    return true;
}

}  // namespace

// Every World polls input in frame phase 2, after the hooks that feed device events (order 0).
KORVEL_INSTALL_STEP(InputPoll) {
    World::AddGlobalHook(
        FramePhase::Input, [](World&) { Input::NewFrame(); }, 1000);
}

KORVEL_STATIC_RESET(InputState) {
    Input::Reset();
}

void Input::NewFrame() {
    auto& s = S();
    s.down.fill(false);
    s.up.fill(false);
    s.changed.fill(false);
    s.pointerDown = s.pointerUp = s.pointerChanged = false;
    // Saved before any event is applied, so PointerDelta covers all the movement of this poll.
    s.pointerLastFrame = s.pointer;
    s.text.clear();
    // Fingers that ended in the previous poll have been visible for their frame and leave now,
    // before new events are applied, so a new Began with the same id starts a fresh touch.
    std::erase_if(s.fingers, [](const FingerState& f) {
        return f.touch.phase == TouchPhase::Ended || f.touch.phase == TouchPhase::Canceled;
    });
    for (auto& finger : s.fingers) {
        finger.touch.phase = TouchPhase::Stationary;
        finger.lastFramePosition = finger.touch.position;
        finger.changedThisFrame = false;
    }

    std::deque<Event> events;
    {
        // The lock covers only the swap, so threads that queue events are not held up while Apply
        // runs.
        std::lock_guard lock(s.queueMutex);
        events.swap(s.queue);
    }
    while (!events.empty() && Apply(events.front())) events.pop_front();
    if (!events.empty()) {
        // Put the rest back in front of anything queued meanwhile, in order.
        std::lock_guard lock(s.queueMutex);
        events.insert(events.end(), std::make_move_iterator(s.queue.begin()),
                      std::make_move_iterator(s.queue.end()));
        s.queue.swap(events);
    }

    for (auto& finger : s.fingers) {
        // Computed after all events, so it sums every move of the poll: a finger at x = 10 that
        // moves to 14 and then 19 reports 9.
        finger.touch.deltaPosition = finger.touch.position - finger.lastFramePosition;
    }
}

// Anything held is dropped without an "up" transition. The fields are cleared one by one because
// the mutex makes State unassignable.
void Input::Reset() {
    auto& s = S();
    std::lock_guard lock(s.queueMutex);
    s.held.fill(false);
    s.down.fill(false);
    s.up.fill(false);
    s.changed.fill(false);
    s.pointer = s.pointerLastFrame = Vec2();
    s.pointerHeld = s.pointerDown = s.pointerUp = s.pointerChanged = false;
    s.fingers.clear();
    s.text.clear();
    s.queue.clear();
}

bool Input::GetKey(Key key) {
    const int k = KeyIndex(key);
    return k >= 0 && S().held[k];
}

bool Input::GetKeyDown(Key key) {
    const int k = KeyIndex(key);
    return k >= 0 && S().down[k];
}

bool Input::GetKeyUp(Key key) {
    const int k = KeyIndex(key);
    return k >= 0 && S().up[k];
}

bool Input::AnyKeyDown() {
    const auto& down = S().down;
    return std::find(down.begin(), down.end(), true) != down.end();
}

Vec2 Input::PointerPosition() {
    return S().pointer;
}
Vec2 Input::PointerDelta() {
    return S().pointer - S().pointerLastFrame;
}
bool Input::GetPointer() {
    return S().pointerHeld;
}
bool Input::GetPointerDown() {
    return S().pointerDown;
}
bool Input::GetPointerUp() {
    return S().pointerUp;
}

int Input::TouchCount() {
    return static_cast<int>(S().fingers.size());
}

Touch Input::GetTouch(int index) {
    const auto& fingers = S().fingers;
    // The default Touch has phase Began and finger id 0, which looks like a real touch, so compare
    // the index with TouchCount first.
    if (index < 0 || index >= static_cast<int>(fingers.size())) return Touch{};
    return fingers[static_cast<std::size_t>(index)].touch;
}

// The reference is to live state that the next NewFrame clears; copy the string to keep it.
const std::string& Input::InputString() {
    return S().text;
}

void Input::QueueKeyDown(Key key) {
    Enqueue({EventType::KeyDown, key});
}
void Input::QueueKeyUp(Key key) {
    Enqueue({EventType::KeyUp, key});
}

// These are two separate entries, so an event from another thread may land between them.
void Input::QueueKeyPress(Key key) {
    QueueKeyDown(key);
    QueueKeyUp(key);
}

void Input::QueuePointerDown(Vec2 position) {
    Enqueue({EventType::PointerDown, Key::None, position});
}
void Input::QueuePointerMove(Vec2 position) {
    Enqueue({EventType::PointerMove, Key::None, position});
}
void Input::QueuePointerUp(Vec2 position) {
    Enqueue({EventType::PointerUp, Key::None, position});
}

void Input::QueueTap(Vec2 position) {
    QueuePointerDown(position);
    QueuePointerUp(position);
}

void Input::QueueTouch(int fingerId, TouchPhase phase, Vec2 position) {
    // NewFrame derives Stationary for every finger without news, so it is never queued.
    if (phase == TouchPhase::Stationary) return;
    Enqueue({EventType::Touch, Key::None, position, fingerId, phase});
}

void Input::QueueText(std::string_view utf8) {
    if (utf8.empty()) return;
    Event e{EventType::Text};
    // The event owns a copy, since the caller's buffer may be gone by the next poll.
    e.text = std::string(utf8);
    Enqueue(std::move(e));
}

int Input::PendingEvents() {
    auto& s = S();
    std::lock_guard lock(s.queueMutex);
    return static_cast<int>(s.queue.size());
}

}  // namespace engine
