// Frame routines: the synchronous first step, every awaitable, stopping, owner semantics and
// waiting on another routine.
#include <gtest/gtest.h>

#include <thread>

#include "probe.h"

namespace engine::test {
namespace {

using Lines = std::vector<std::string>;

// Sets a flag when destroyed: tells whether a stopped routine's frame was destroyed.
struct Guard {
    // Not owned: it must outlive the routine frame that holds the Guard, since the destructor
    // writes through it.
    bool* flag;
    explicit Guard(bool* f) : flag(f) {}
    ~Guard() { *flag = true; }
};

Routine Steps(std::string name, int steps) {
    Journal().push_back(name + " 0");
    for (int i = 1; i <= steps; ++i) {
        co_await NextFrame{};
        Journal().push_back(name + " " + std::to_string(i));
    }
}

Routine Sleep(std::string name, float seconds) {
    co_await Seconds{seconds};
    Journal().push_back(name + " woke at frame " + std::to_string(Time::FrameCount()));
}

// The Guard lives in the coroutine frame, so destroying the suspended frame sets *destroyed, while
// *resumed is set only when execution gets past the co_await.
Routine Guarded(bool* destroyed, bool* resumed) {
    Guard g(destroyed);
    co_await NextFrame{};
    *resumed = true;
}

class Routines : public ::testing::Test {
  protected:
    void SetUp() override {
        Journal().clear();
        obj = world.CreateObject("Owner");
        host = obj->AddComponent<Host>();
    }
    World world;  // 1/60 s frames
    SceneObject* obj = nullptr;
    Host* host = nullptr;
};

TEST_F(Routines, FirstStepRunsBeforeStartRoutineReturns) {
    RoutineHandle h = host->StartRoutine(Steps("r", 2));
    EXPECT_EQ(Journal(), (Lines{"r 0"}));
    EXPECT_TRUE(h.running());
    world.Step();
    EXPECT_EQ(Journal(), (Lines{"r 0", "r 1"}));
    // Writes "r 2", leaves the loop and ends the routine, so the third step adds nothing and the
    // journal stays at three lines.
    world.Step();
    EXPECT_FALSE(h.running());
    world.Step();
    EXPECT_EQ(Journal().size(), 3u);
    EXPECT_EQ(world.routines().runningCount(), 0u);
}

TEST_F(Routines, ARoutineWithoutSuspensionFinishesInsideStartRoutine) {
    RoutineHandle h = host->StartRoutine(Steps("now", 0));
    // The handle of a finished routine still converts to true; that of a refused start converts to
    // false.
    EXPECT_TRUE(static_cast<bool>(h));
    EXPECT_FALSE(h.running());
    EXPECT_EQ(Journal(), (Lines{"now 0"}));
}

TEST_F(Routines, SecondsStandStillAtTimeScaleZeroButRealtimeDoesNot) {
    Time::SetTimeScale(0);
    host->StartRoutine(Sleep("scaled", 0.1f));
    // The lambda object is a temporary that is gone after this statement, so the routine takes its
    // data as a parameter, which is copied into the coroutine frame. A capture would stay in the
    // destroyed closure.
    host->StartRoutine([](std::string n) -> Routine {
        co_await SecondsRealtime{0.1f};
        Journal().push_back(n);
    }("realtime"));
    world.StepFrames(30);
    EXPECT_EQ(Journal(), (Lines{"realtime"}));
    Time::SetTimeScale(1);
    world.StepFrames(5);  // 0.0833 s of scaled time: not yet
    EXPECT_EQ(Journal().size(), 1u);
    // Scaled time has only run since frame 30, and 0.1 s is 6 frames of 1/60 s, so the routine
    // wakes at frame 36, the first of these two.
    world.StepFrames(2);
    EXPECT_EQ(Journal(), (Lines{"realtime", "scaled woke at frame 36"}));
}

TEST_F(Routines, EndOfFrameResumesAfterRendering) {
    world.AddHook(FramePhase::Rendering, [](World&) { Journal().push_back("render"); });
    world.AddHook(FramePhase::Destroy, [](World&) { Journal().push_back("destroy"); });
    host->StartRoutine([]() -> Routine {
        co_await EndOfFrame{};
        Journal().push_back("end of frame");
    }());
    world.Step();
    EXPECT_EQ(Journal(), (Lines{"render", "end of frame", "destroy"}));
}

TEST_F(Routines, StopFromOutsideDestroysTheFrameWithoutResuming) {
    bool destroyed = false, resumed = false;
    RoutineHandle h = host->StartRoutine(Guarded(&destroyed, &resumed));
    h.Stop();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(h.running());
    world.StepFrames(2);
    EXPECT_FALSE(resumed);
    h.Stop();  // a second stop is harmless
}

TEST_F(Routines, StopFromInsideEndsAtTheNextSuspension) {
    RoutineHandle self;
    // The handle is passed by address because self is assigned only after StartRoutine returns.
    // The routine reads it after its first suspension, when that assignment is done.
    self = host->StartRoutine([](Host* owner, RoutineHandle* me) -> Routine {
        co_await NextFrame{};
        Journal().push_back("stopping");
        // The routine is executing, so its frame can't be destroyed here; it runs on to the next
        // co_await and ends there.
        owner->StopRoutine(*me);
        co_await NextFrame{};
        Journal().push_back("after stop");
    }(host, &self));
    world.StepFrames(3);
    EXPECT_EQ(Journal(), (Lines{"stopping"}));
    EXPECT_FALSE(self.running());
}

TEST_F(Routines, DeactivatingOrDestroyingTheOwnerStopsItsRoutines) {
    RoutineHandle a = host->StartRoutine(Steps("a", 10));
    host->StartRoutine(Steps("b", 10));
    // Stops both routines at once. Activating the object again doesn't restart them, so the step
    // that follows adds no line.
    obj->SetActive(false);
    EXPECT_FALSE(a.running());
    obj->SetActive(true);
    world.Step();
    EXPECT_EQ(Journal(), (Lines{"a 0", "b 0"}));

    RoutineHandle c = host->StartRoutine(Steps("c", 10));
    obj->Destroy();
    world.Step();  // still running during the frame, stopped with the object at its end
    EXPECT_FALSE(c.running());
    EXPECT_EQ(Journal().back(), "c 1");
}

TEST_F(Routines, DisablingTheBehaviourKeepsRoutinesRunning) {
    RoutineHandle a = host->StartRoutine(Steps("a", 2));
    host->SetEnabled(false);
    world.Step();
    EXPECT_EQ(Journal().back(), "a 1");
    host->StopAllRoutines();
    EXPECT_FALSE(a.running());
}

TEST_F(Routines, AnInactiveOwnerIsRefusedWithAWarning) {
    obj->SetActive(false);
    ScopedLogCapture log;
    // The body doesn't run at all, not even the part before its first co_await, so "never 0" is
    // missing from the journal.
    RoutineHandle h = host->StartRoutine(Steps("never", 1));
    EXPECT_FALSE(static_cast<bool>(h));
    EXPECT_FALSE(h.running());
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(log.Count(LogType::Warning, "inactive"), 1u);
}

TEST_F(Routines, AWaitingRoutineResumesRightAfterTheOneItWaitsOn) {
    // 0.05 s is 3 frames of 1/60 s, so this routine and the third one are due in the same frame.
    // The waiter still gets in between them, because the end of the sleeper resumes it ahead of
    // the rest of the phase.
    RoutineHandle sleeper = host->StartRoutine(Sleep("sleeper", 0.05f));
    host->StartRoutine([](RoutineHandle other) -> Routine {
        co_await other;
        Journal().push_back("waiter at frame " + std::to_string(Time::FrameCount()));
    }(sleeper));
    // A third routine resumed in the same phase after the sleeper: runs after the waiter.
    host->StartRoutine([]() -> Routine {
        co_await Seconds{0.05f};
        Journal().push_back("later sleeper");
    }());
    world.StepFrames(4);
    EXPECT_EQ(Journal(), (Lines{"sleeper woke at frame 3", "waiter at frame 3", "later sleeper"}));
}

TEST_F(Routines, WaitingOnAFinishedHandleContinuesAtOnce) {
    RoutineHandle done = host->StartRoutine(Steps("x", 0));
    host->StartRoutine([](RoutineHandle h) -> Routine {
        co_await h;
        Journal().push_back("continued");
    }(done));
    EXPECT_EQ(Journal(), (Lines{"x 0", "continued"}));
}

TEST_F(Routines, AWaiterOfAStoppedRoutineResumes) {
    RoutineHandle target = host->StartRoutine(Steps("t", 10));
    host->StartRoutine([](RoutineHandle h) -> Routine {
        co_await h;
        Journal().push_back("released");
    }(target));
    // A stop releases the waiter just as a normal end does, and before any step.
    target.Stop();
    EXPECT_EQ(Journal(), (Lines{"t 0", "released"}));
}

TEST_F(Routines, NestedRoutineRunsOnTheSameOwnerAndResumesTheParent) {
    host->StartRoutine([]() -> Routine {
        Journal().push_back("parent begins");
        // Awaiting a Routine starts it as a routine of its own, counted separately, and runs it to
        // its first suspension inside the parent's StartRoutine. When the child ends in frame 1,
        // the parent goes on in that same frame.
        co_await Steps("child", 1);
        Journal().push_back("parent ends at frame " + std::to_string(Time::FrameCount()));
    }());
    EXPECT_EQ(Journal(), (Lines{"parent begins", "child 0"}));
    world.Step();
    EXPECT_EQ(Journal(), (Lines{"parent begins", "child 0", "child 1", "parent ends at frame 1"}));
    // Deactivating the owner stops a waiting parent and its child.
    Journal().clear();
    host->StartRoutine([]() -> Routine {
        co_await Steps("c2", 5);
        Journal().push_back("never");
    }());
    EXPECT_EQ(world.routines().runningCount(), 2u);
    obj->SetActive(false);
    EXPECT_EQ(world.routines().runningCount(), 0u);
    EXPECT_EQ(Journal(), (Lines{"c2 0"}));
}

TEST_F(Routines, UntilAndCompletionResumeOnTheMainThread) {
    bool flag = false;
    host->StartRoutine([](bool* f) -> Routine {
        co_await Until{[f] { return *f; }};
        Journal().push_back("until");
    }(&flag));
    auto done = std::make_shared<Completion>();
    host->StartRoutine([](std::shared_ptr<Completion> c) -> Routine {
        co_await c;
        Journal().push_back("completion");
    }(done));
    world.StepFrames(3);
    EXPECT_TRUE(Journal().empty());
    flag = true;
    // The join makes sure the completion is set before the step. The waiter must not run on this
    // worker thread: if it did, "completion" would be written ahead of "until", which resumes in
    // the step.
    std::thread([done] { done->Set(); }).join();
    world.Step();
    EXPECT_EQ(Journal(), (Lines{"until", "completion"}));
}

TEST_F(Routines, HiddenOwnerRunsRoutinesAcrossASceneChange) {
    Behaviour& owner = world.RoutineOwner("GeoIp");
    RoutineHandle h = owner.StartRoutine(Steps("g", 3));
    world.UnloadScene();
    world.StepFrames(3);
    EXPECT_EQ(Journal().back(), "g 3");
    EXPECT_FALSE(h.running());
}

TEST_F(Routines, AnExceptionEndsOnlyThatRoutine) {
    ScopedLogCapture log;
    // The throw comes after a suspension, so it happens inside world.Step, which must log it once
    // and return normally.
    RoutineHandle h = host->StartRoutine([]() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("bad step");
    }());
    world.Step();
    EXPECT_FALSE(h.running());
    EXPECT_EQ(log.Count(LogType::Error, "bad step"), 1u);
}

}  // namespace
}  // namespace engine::test
