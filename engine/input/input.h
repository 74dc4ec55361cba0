#pragma once
// Frame input: keys, the pointer (mouse or primary touch), touches and typed text.
//
// Everything arrives as queued events: a window backend feeds real device events, tests and
// scenarios queue their own, through the same Queue* calls. Every World calls NewFrame() once per
// frame (phase 2, through a global hook registered here), which applies the queued events, so that
// "went down this frame" holds for the whole frame. Each transition is seen for at least one frame:
// when a key, the pointer or a finger would change twice in one poll (a press and release queued
// together), the second change and every event after it wait for the next poll, keeping their
// order.
//
// Screen coordinates are pixels with the origin at the bottom-left corner, y up.
// Reading is main-thread only; the Queue* calls may come from any thread.
#include <string>
#include <string_view>

#include "engine/input/key.h"
#include "engine/math/vec.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// One finger on the screen this frame. An ended or cancelled touch is reported for the frame of
// its end and gone at the next.
struct Touch {
    int fingerId = 0;
    Vec2 position;
    Vec2 deltaPosition;  // movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
  public:
    // Applies the queued events; the frame's "down", "up", delta and text start here.
    static void NewFrame();
    // Forgets every state and queued event (run when a World is created).
    static void Reset();

    // True while the key is held.
    static bool GetKey(Key key);
    // True during the frame the key went down.
    static bool GetKeyDown(Key key);
    // True during the frame the key was released.
    static bool GetKeyUp(Key key);
    // True when any key went down this frame.
    static bool AnyKeyDown();

    // The pointer's last known position.
    static Vec2 PointerPosition();
    // How far the pointer moved since the previous frame.
    static Vec2 PointerDelta();
    // True while the pointer (primary button or touch) is held.
    static bool GetPointer();
    // True during the frame the pointer was pressed.
    static bool GetPointerDown();
    // True during the frame the pointer was released.
    static bool GetPointerUp();

    // Number of touches this frame (ended ones included for their last frame).
    static int TouchCount();
    // The index-th touch in the order the fingers went down; a default Touch when out of range.
    static Touch GetTouch(int index);

    // The text typed this frame (UTF-8), in the order it was typed.
    static const std::string& InputString();

    // Event injection: every call takes effect at the next NewFrame().
    static void QueueKeyDown(Key key);
    static void QueueKeyUp(Key key);
    // A key press: down at the next poll, up at the one after.
    static void QueueKeyPress(Key key);
    static void QueuePointerDown(Vec2 position);
    static void QueuePointerMove(Vec2 position);
    static void QueuePointerUp(Vec2 position);
    // A tap: pressed at the next poll, released at the one after, at the same place.
    static void QueueTap(Vec2 position);
    // A touch event for one finger (Began, Moved, Ended or Canceled; Stationary is implied).
    static void QueueTouch(int fingerId, TouchPhase phase, Vec2 position);
    static void QueueText(std::string_view utf8);
    // Number of events still waiting for a poll.
    static int PendingEvents();
};

}  // namespace engine
