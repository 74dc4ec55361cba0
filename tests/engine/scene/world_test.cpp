// The thirteen frame phases in order, time, look-up by name, persistent objects, static resets,
// the current World.
#include <gtest/gtest.h>

#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "probe.h"

namespace engine::test {
namespace {

using Lines = std::vector<std::string>;

// Writes into the same Journal as the test's phase hooks, so one list shows how callbacks, routine
// resumptions and hooks interleave.
class PhaseProbe : public Behaviour {
    KORVEL_TYPE(PhaseProbe, Behaviour);

  protected:
    void Start() override {
        Journal().push_back("Start");
        StartRoutine(Waits());
    }
    void FixedUpdate() override { Journal().push_back("FixedUpdate"); }
    void Update() override { Journal().push_back("Update"); }
    void LateUpdate() override { Journal().push_back("LateUpdate"); }

  private:
    // A log line follows each wait, so its place in the journal shows where the routine resumed:
    // after NextFrame in frame 2, after EndOfFrame later in that same frame, after FixedStep in
    // frame 3, because frame 2's fixed step was already over.
    Routine Waits() {
        co_await NextFrame{};
        Journal().push_back("routine next frame");
        co_await EndOfFrame{};
        Journal().push_back("routine end of frame");
        co_await FixedStep{};
        Journal().push_back("routine fixed step");
    }
};
KORVEL_REGISTER(PhaseProbe) {}

TEST(Frame, PhasesRunInTheirOrder) {
    Journal().clear();
    World world(std::make_unique<FixedStepClock>(0.02));  // one fixed step per frame
    // Phases are numbered 1 to 13. A hook runs after the engine's own work in its phase, so
    // "Start" comes before "start". The lambda copies phase, as it runs after the loop variable is
    // gone.
    for (int p = 1; p <= 13; ++p) {
        auto phase = static_cast<FramePhase>(p);
        world.AddHook(phase, [phase](World&) { Journal().push_back(FramePhaseName(phase)); });
    }
    world.CreateObject("P")->AddComponent<PhaseProbe>();
    world.Step();
    EXPECT_EQ(Journal(),
              (Lines{"time", "input", "Start", "start", "FixedUpdate", "fixed update", "AR update",
                     "Update", "update", "routines", "animation", "LateUpdate", "late update",
                     "rendering", "end of frame", "destroy", "present"}));
    Journal().clear();
    world.Step();
    // Start is not called again and the routine adds two lines: 13 hooks + 3 callbacks + 2 = 18.
    EXPECT_EQ(Journal(), (Lines{"time", "input", "start", "FixedUpdate", "fixed update",
                                "AR update", "Update", "update", "routine next frame", "routines",
                                "animation", "LateUpdate", "late update", "rendering",
                                "routine end of frame", "end of frame", "destroy", "present"}));
    Journal().clear();
    world.Step();
    // Entries 0 to 2 are time, input and start. The routine resumes after the FixedUpdate callback
    // and before the hook of that phase.
    EXPECT_EQ(Journal()[3], "FixedUpdate");
    EXPECT_EQ(Journal()[4], "routine fixed step");
}

TEST(Frame, HooksAddedDuringAFrameRunNextFrameAndRemovedOnesStop) {
    World world;
    int calls = 0, late = 0;
    int id = world.AddHook(FramePhase::Update, [&](World& w) {
        ++calls;
        // Frame 1's Time phase has already passed when this hook is added, so late stays 0 until
        // frame 2.
        if (calls == 1) w.AddHook(FramePhase::Time, [&](World&) { ++late; });
    });
    world.Step();
    EXPECT_EQ(late, 0);
    world.Step();
    EXPECT_EQ(late, 1);
    world.RemoveHook(id);
    world.Step();
    EXPECT_EQ(calls, 2);
}

TEST(Frame, GlobalHooksReachWorldsCreatedLater) {
    int polls = 0;
    // The hook outlives the first World and refers to the local polls, so it must be removed
    // before this function returns.
    int id = World::AddGlobalHook(FramePhase::Input, [&](World&) { ++polls; });
    {
        World world;
        world.StepFrames(3);
    }
    World::RemoveGlobalHook(id);
    World other;
    other.Step();
    EXPECT_EQ(polls, 3);
}

TEST(Time, FixedClockAdvancesTimeAndFixedSteps) {
    World world;  // 1/60 s frames
    int fixedSteps = 0;
    world.AddHook(FramePhase::FixedUpdate, [&](World&) {
        ++fixedSteps;
        // Inside a fixed step DeltaTime reads the fixed interval, not the frame's 1/60 s.
        EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.02f);
        EXPECT_TRUE(Time::InFixedStep());
    });
    world.StepFrames(60);
    EXPECT_EQ(Time::FrameCount(), 60);
    EXPECT_NEAR(Time::GetTime(), 1.0f, 1e-5f);
    EXPECT_NEAR(Time::RealtimeSinceStartup(), 1.0f, 1e-5f);
    EXPECT_NEAR(Time::DeltaTime(), 1.0f / 60, 1e-6f);
    // 60 frames of 1/60 s make 1 s, and 1 / 0.02 = 50, so some frames run no fixed step.
    EXPECT_EQ(fixedSteps, 50);
    Time::SetTimeScale(0.5f);
    world.Step();
    EXPECT_NEAR(Time::DeltaTime(), 0.5f / 60, 1e-6f);
    EXPECT_NEAR(Time::UnscaledDeltaTime(), 1.0f / 60, 1e-6f);
}

TEST(Time, SmoothDeltaIsTheMeanOfEightIntervalsTimesScaleAndZeroWhenStopped) {
    auto clock = std::make_unique<FixedStepClock>(0.01);
    // The World takes over the clock; this pointer is usable while the World lives.
    FixedStepClock* c = clock.get();
    World world(std::move(clock));
    world.StepFrames(8);
    EXPECT_NEAR(Time::SmoothDeltaTime(), 0.01f, 1e-6f);
    c->Advance(0.08);  // one frame of 0.09 s
    world.Step();
    // The window now holds seven intervals of 0.01 s and one of 0.09 s: 0.16 / 8 = 0.02 s.
    EXPECT_NEAR(Time::SmoothDeltaTime(), (7 * 0.01f + 0.09f) / 8, 1e-6f);
    Time::SetTimeScale(0);
    world.Step();
    EXPECT_EQ(Time::SmoothDeltaTime(), 0.0f);
    EXPECT_EQ(Time::DeltaTime(), 0.0f);
}

TEST(Lookup, FindSeesActiveObjectsByNameOrPath) {
    World world;
    SceneObject* a = world.CreateObject("A");
    SceneObject* b = world.CreateObject("B", &a->transform());
    SceneObject* hiddenOff = world.CreateObject("Off", &a->transform());
    hiddenOff->SetActive(false);
    world.CreateObject("B");  // a root B after A/B in hierarchy order
    // The search goes in hierarchy order, so A's child is met before the second root of the same
    // name.
    EXPECT_EQ(world.Find("B"), b);
    EXPECT_EQ(world.Find("A/B"), b);
    EXPECT_EQ(world.Find("/A/B"), b);
    // A leading slash ties the path to the roots, so the nested B does not match.
    EXPECT_EQ(world.Find("/B"), world.RootObjects()[1]);
    EXPECT_EQ(world.Find("Off"), nullptr);
    EXPECT_EQ(world.Find("X/B"), nullptr);
    a->SetActive(false);
    EXPECT_EQ(world.Find("A/B"), nullptr);
    EXPECT_EQ(world.Find(""), nullptr);
}

TEST(Lookup, PersistentObjectsSurviveASceneChange) {
    World world;
    SceneObject* keep = world.CreateObject("Keep");
    SceneObject* child = world.CreateObject("Child", &keep->transform());
    child->SetPersistent(true);  // marks the root
    SceneObject* drop = world.CreateObject("Drop");
    // Drop is destroyed below: its Ref then tests false, where the plain pointer would dangle.
    Ref<SceneObject> keepRef(keep), dropRef(drop);
    Behaviour& owner = world.RoutineOwner("Animo");
    EXPECT_EQ(&world.RoutineOwner("Animo"), &owner);
    EXPECT_EQ(world.Find("Animo"), nullptr);  // hidden
    EXPECT_EQ(world.RootObjects().size(), 2u);
    world.UnloadScene();
    EXPECT_TRUE(keepRef);
    EXPECT_FALSE(dropRef);
    EXPECT_EQ(&world.RoutineOwner("Animo"), &owner);
    // Keep is still alive, so passing false leaves persistent objects out.
    EXPECT_EQ(world.RootObjects(false).size(), 0u);
}

// At namespace scope because the registered lambda captures nothing and is not unregistered when
// the test ends.
int resets = 0;

TEST(StaticState, ResetsRunWhenAWorldIsCreated) {
    StaticReset::Register([] { ++resets; });
    int before = resets;
    World a;
    World b;
    EXPECT_EQ(resets, before + 2);
    EXPECT_EQ(World::Current(), &b);
}

// Records the World that code holding no object reaches during this behaviour's frame.
class CurrentWatcher : public Behaviour {
    KORVEL_TYPE(CurrentWatcher, Behaviour);
    World* seen = nullptr;

  protected:
    void Update() override { seen = World::Current(); }
};
KORVEL_REGISTER(CurrentWatcher) {}

TEST(CurrentWorld, IsTheOneMostRecentlyCreatedOrSteppedAndTimeFollowsIt) {
    // The clocks tick by 0.25 s and 0.125 s, so GetTime() tells which World it reads.
    World older(std::make_unique<FixedStepClock>(0.25));
    auto* watcher = older.CreateObject("W")->AddComponent<CurrentWatcher>();
    {
        World newer(std::make_unique<FixedStepClock>(0.125));
        EXPECT_EQ(World::Current(), &newer);
        // newer is current here; stepping older makes it current before its behaviours update, and
        // it stays so after the step.
        older.Step();
        EXPECT_EQ(watcher->seen, &older);  // inside its frame, not the newest World
        EXPECT_EQ(World::Current(), &older);
        EXPECT_FLOAT_EQ(Time::GetTime(), 0.25f);
        newer.Step();
        EXPECT_EQ(World::Current(), &newer);
        EXPECT_FLOAT_EQ(Time::GetTime(), 0.125f);
    }
    // The current World gone: the newest one still alive takes its place.
    EXPECT_EQ(World::Current(), &older);
    EXPECT_FLOAT_EQ(Time::GetTime(), 0.25f);
}

}  // namespace
}  // namespace engine::test
