/*
 * Drives the static Input state through its queue: events are queued, one NewFrame moves them into
 * the state of a frame, and the getters then read that state. The checks pin down the rules of
 * that step, chiefly that a press and its release are seen in separate frames and that what was
 * queued behind a held-back event waits with it. One test lets World::Step do the polling, and
 * another fills the queue from several threads.
 */
#include "engine/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/static_reset.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// Input keeps its state in statics, so the reset before a test drops what earlier code in the
// process left behind, and the one after it keeps held keys and queued events out of later tests.
class InputTest : public ::testing::Test {
  protected:
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
};

// The key state seen by one frame.
struct KeyFrame {
    // A press frame has down and held set, a release frame has up alone; down and up last a single
    // frame, while held spans the whole press.
    bool down, held, up;
    bool operator==(const KeyFrame&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints named fields
// instead of raw bytes.
void PrintTo(const KeyFrame& f, std::ostream* os) {
    *os << "{down " << f.down << ", held " << f.held << ", up " << f.up << "}";
}

// Advances to the next frame before reading, so each call uses up one frame; to look twice at the
// same frame, call the Input getters directly.
KeyFrame Poll(Key key) {
    Input::NewFrame();
    return {Input::GetKeyDown(key), Input::GetKey(key), Input::GetKeyUp(key)};
}

TEST_F(InputTest, KeyDownHeldUpAcrossFrames) {
    EXPECT_EQ(Poll(Key::Escape), (KeyFrame{false, false, false}));
    Input::QueueKeyDown(Key::Escape);
    // Nothing changes before the poll: a frame sees one consistent state throughout.
    EXPECT_FALSE(Input::GetKey(Key::Escape));
    EXPECT_EQ(Poll(Key::Escape), (KeyFrame{true, true, false}));
    EXPECT_TRUE(Input::AnyKeyDown());
    EXPECT_EQ(Poll(Key::Escape), (KeyFrame{false, true, false}));
    EXPECT_FALSE(Input::AnyKeyDown());
    Input::QueueKeyDown(Key::Escape);  // auto-repeat while held is no new press
    EXPECT_EQ(Poll(Key::Escape), (KeyFrame{false, true, false}));
    Input::QueueKeyUp(Key::Escape);
    EXPECT_EQ(Poll(Key::Escape), (KeyFrame{false, false, true}));
    EXPECT_EQ(Poll(Key::Escape), (KeyFrame{false, false, false}));
    Input::QueueKeyUp(Key::Escape);  // a release without a press is ignored
    EXPECT_EQ(Poll(Key::Escape), (KeyFrame{false, false, false}));
}

TEST_F(InputTest, PressQueuedWithinOneFrameIsSeenDownThenUp) {
    Input::QueueKeyPress(Key::Space);
    Input::QueueText("a");
    // The press and its release were queued together, but the poll stops ahead of the release
    // because Space went down in this very frame. The release and the text behind it wait for the
    // next poll.
    EXPECT_EQ(Poll(Key::Space), (KeyFrame{true, true, false}));
    EXPECT_EQ(Input::InputString(), "");  // queued after the release: keeps its place
    EXPECT_EQ(Poll(Key::Space), (KeyFrame{false, false, true}));
    EXPECT_EQ(Input::InputString(), "a");
    EXPECT_EQ(Input::PendingEvents(), 0);
}

TEST_F(InputTest, KeysAreIndependent) {
    Input::QueueKeyDown(Key::A);
    Input::QueueKeyDown(Key::Return);
    // A went down in the same frame, so this release is held back. Return is not delayed by that,
    // because its press stands ahead of the release in the queue.
    Input::QueueKeyUp(Key::A);
    Input::NewFrame();
    EXPECT_TRUE(Input::GetKeyDown(Key::A));
    EXPECT_TRUE(Input::GetKeyDown(Key::Return));
    Input::NewFrame();
    EXPECT_TRUE(Input::GetKeyUp(Key::A));
    EXPECT_TRUE(Input::GetKey(Key::Return));
    EXPECT_FALSE(Input::GetKey(Key::None));
    // A value outside the enum must read as not pressed instead of reaching past the known keys.
    EXPECT_FALSE(Input::GetKeyDown(static_cast<Key>(9999)));
}

TEST_F(InputTest, PointerTapAndDrag) {
    // Like a key press, a tap is a down and an up at one point that are spread over two frames.
    Input::QueueTap({10, 20});
    Input::NewFrame();
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_FALSE(Input::GetPointerUp());
    EXPECT_EQ(Input::PointerPosition(), (Vec2{10, 20}));
    Input::NewFrame();
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_FALSE(Input::GetPointer());
    EXPECT_TRUE(Input::GetPointerUp());

    Input::QueuePointerDown({0, 0});
    Input::NewFrame();
    Input::QueuePointerMove({5, 0});
    Input::QueuePointerMove({7, 3});  // moves within a frame add up
    Input::NewFrame();
    // The delta is the last position less that of the previous frame: (0, 0) through (5, 0) to (7,
    // 3) gives (7, 3), not the sum of the queued positions.
    EXPECT_EQ(Input::PointerDelta(), (Vec2{7, 3}));
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_FALSE(Input::GetPointerDown());
    Input::NewFrame();
    EXPECT_EQ(Input::PointerDelta(), (Vec2{0, 0}));
    Input::QueuePointerUp({9, 9});
    Input::NewFrame();
    EXPECT_TRUE(Input::GetPointerUp());
    // A release carries its own position and counts as movement: (9, 9) less (7, 3) gives (2, 6).
    EXPECT_EQ(Input::PointerDelta(), (Vec2{2, 6}));
}

TEST_F(InputTest, TouchPhasesAcrossFrames) {
    Input::QueueTouch(3, TouchPhase::Began, {1, 1});
    Input::QueueTouch(8, TouchPhase::Began, {50, 50});
    Input::NewFrame();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 8);

    Input::QueueTouch(3, TouchPhase::Moved, {4, 5});
    Input::NewFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vec2{3, 4}));
    // Finger 8 had no event in this frame, so the poll itself turns Began into Stationary.
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Stationary);

    Input::QueueTouch(3, TouchPhase::Ended, {4, 5});
    Input::QueueTouch(3, TouchPhase::Began, {9, 9});  // the same finger again: next frame
    Input::NewFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // Finger 3 ended where it already was, at (4, 5), and the (9, 9) of its next touch must not
    // leak into this frame.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vec2{0, 0}));
    Input::NewFrame();
    ASSERT_EQ(Input::TouchCount(), 2);
    // The ended touch is dropped now, which moves finger 8 down to index 0, and the new touch of
    // finger 3 is added behind it. An index is therefore not stable across frames; fingerId tells
    // touches apart.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 8);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).position, (Vec2{9, 9}));

    Input::QueueTouch(8, TouchPhase::Canceled, {50, 50});
    Input::QueueTouch(42, TouchPhase::Moved, {0, 0});  // never went down: ignored
    Input::NewFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    Input::NewFrame();
    // A canceled touch is reported for one frame, as an ended one is, and then removed, which
    // leaves finger 3.
    EXPECT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // out of range: default
}

// A World polls input in phase 2: what went down is seen as down by every later phase of that
// frame, and no longer in the next one.
TEST_F(InputTest, AWorldPollsOncePerFrameBeforeUpdate) {
    // The World must exist before the key is queued: creating it resets Input and would drop the
    // event.
    World world;
    std::vector<std::string> seen;
    // The inner lambda outlives the call that makes it, so it copies the phase pointer, which
    // points to a string literal; its reference to seen reaches the vector of the test.
    const auto record = [&seen](const char* phase) {
        return [&seen, phase](World&) {
            seen.push_back(std::string(phase) + (Input::GetKeyDown(Key::Escape) ? " down" : "") +
                           (Input::GetKey(Key::Escape) ? " held" : ""));
        };
    };
    world.AddHook(FramePhase::Update, record("update"));
    world.AddHook(FramePhase::EndOfFrame, record("end"));
    Input::QueueKeyDown(Key::Escape);
    world.Step();
    world.Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"update down held", "end down held", "update held",
                                              "end held"}));
}

TEST_F(InputTest, TypedTextBelongsToOneFrame) {
    Input::QueueText("Zo");
    Input::QueueText("ë");
    Input::NewFrame();
    EXPECT_EQ(Input::InputString(), "Zoë");
    Input::NewFrame();
    EXPECT_EQ(Input::InputString(), "");
}

// Creating a World runs every static reset; input is among them.
TEST_F(InputTest, StaticResetForgetsStateAndQueue) {
    Input::QueueKeyDown(Key::Escape);
    Input::QueuePointerDown({3, 3});
    Input::NewFrame();
    // No poll follows before the reset, so there is something to forget in both places: a held key
    // and pointer in the state, and this release in the queue.
    Input::QueueKeyUp(Key::Escape);
    StaticReset::RunAll();
    EXPECT_EQ(Input::PendingEvents(), 0);
    EXPECT_FALSE(Input::GetKey(Key::Escape));
    EXPECT_FALSE(Input::GetPointer());
    Input::NewFrame();
    // An up could show here only if both the held key and its queued release had survived, since a
    // release without a press is ignored.
    EXPECT_FALSE(Input::GetKeyUp(Key::Escape));
}

TEST_F(InputTest, EventsQueuedFromOtherThreadsAllArrive) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 250; ++i) Input::QueueText("x");
        });
    }
    // All threads must have finished before the poll, or events could arrive after it. Then 4
    // threads times 250 one-byte texts make 1000 bytes, and a smaller size would mean the queue
    // lost some.
    for (auto& thread : threads) thread.join();
    Input::NewFrame();
    EXPECT_EQ(Input::InputString().size(), 1000u);
}

}  // namespace
}  // namespace engine
