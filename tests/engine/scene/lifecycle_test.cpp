// Lifecycle order over a loaded scene: Awake/OnEnable object by object at load, Start at the first
// frame in execution order, per-frame calls, late additions, deferred destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "engine/core/type_builder.h"
#include "probe.h"
#include "tests/support/modules.h"

namespace engine::test {
namespace {

using Lines = std::vector<std::string>;

// Adds a Probe to its object in its first Update.
class Spawner : public Behaviour {
    KORVEL_TYPE(Spawner, Behaviour);
    // Set before the component is added, so exactly one Probe is made however many frames run.
    bool done = false;

  protected:
    void Update() override {
        if (done) return;
        done = true;
        sceneObject().AddComponent<Probe>()->tag = "late";
        Journal().push_back("spawned");
    }
};
KORVEL_REGISTER(Spawner) {}

class Thrower : public Behaviour {
    KORVEL_TYPE(Thrower, Behaviour);

  protected:
    void Update() override { throw std::runtime_error("boom"); }
};
KORVEL_REGISTER(Thrower) {}
KORVEL_TEST_INSTALL([] {
    Spawner::StaticType();
    Thrower::StaticType();
});

class Lifecycle : public ::testing::Test {
  protected:
    void SetUp() override { Journal().clear(); }
    // A fixed step of a sixtieth of a second makes the frame times independent of the machine, so
    // the FixedUpdate lines expected below come out the same on every run.
    World world{std::make_unique<FixedStepClock>(1.0 / 60.0)};
};

// A probe without a tag is logged under its object's name. The tag A2 therefore tells the second
// component on A from the first.
constexpr const char* kScene = R"({
  "objects": [
    {"name": "A", "components": [{"type": "Probe"}, {"type": "EarlyProbe", "tag": "A2"}],
     "children": [{"name": "A1", "components": [{"type": "Probe"}]}]},
    {"name": "B", "active": false, "components": [{"type": "Probe"}]},
    {"name": "C", "components": [{"type": "Probe", "enabled": false}]}
  ]
})";

TEST_F(Lifecycle, LoadedSceneWakesInSceneOrderAndStartsInExecutionOrder) {
    ASSERT_TRUE(SceneLoader::LoadText(world, kScene, "scene.json"));
    // Waking follows the scene order and not the execution order, so A comes before A2. B is
    // inactive and stays silent; C wakes but is disabled, so it gets no OnEnable.
    EXPECT_EQ(Journal(), (Lines{"Awake A", "OnEnable A", "Awake A2", "OnEnable A2", "Awake A1",
                                "OnEnable A1", "Awake C"}));
    Journal().clear();
    world.Step();
    // From here on execution order rules: A2 has -10 and leads in each phase, while A and A1 share
    // 0 and keep their scene order. No FixedUpdate falls in this first frame.
    EXPECT_EQ(Journal(), (Lines{"Start A2", "Start A", "Start A1", "Update A2", "Update A",
                                "Update A1", "LateUpdate A2", "LateUpdate A", "LateUpdate A1"}));

    // An inactive object wakes when activated; a disabled behaviour starts once enabled.
    Journal().clear();
    // Silences the per-frame lines of the probes already running, so that the journal shows B and
    // C alone.
    world.Find("A")->GetComponent<Probe>()->logUpdates = false;
    world.Find("A")->GetComponent<EarlyProbe>()->logUpdates = false;
    world.Find("A1")->GetComponent<Probe>()->logUpdates = false;
    SceneObject* b = world.RootObjects()[1];
    b->SetActive(true);
    world.Find("C")->GetComponent<Probe>()->SetEnabled(true);
    EXPECT_EQ(Journal(), (Lines{"Awake B", "OnEnable B", "OnEnable C"}));
    Journal().clear();
    world.Step();
    // Start comes before the first FixedUpdate, so a behaviour can rely on its set-up in all
    // per-frame calls. This is the world's second frame, hence the FixedUpdate lines.
    EXPECT_EQ(Journal(), (Lines{"Start B", "Start C", "FixedUpdate B", "FixedUpdate C", "Update B",
                                "Update C", "LateUpdate B", "LateUpdate C"}));
}

TEST_F(Lifecycle, DisablingBeforeStartDefersStartUntilEnabled) {
    SceneObject* o = world.CreateObject("P");
    Probe* p = o->AddComponent<Probe>();
    p->logUpdates = false;
    // Adding the probe already ran Awake and OnEnable; this takes effect before the frame that
    // would have called Start.
    p->SetEnabled(false);
    world.StepFrames(2);
    EXPECT_EQ(Journal(), (Lines{"Awake P", "OnEnable P", "OnDisable P"}));
    p->SetEnabled(true);
    world.Step();
    // Enabling again repeats OnEnable but not Awake, and the postponed Start follows in the next
    // frame.
    EXPECT_EQ(Journal(), (Lines{"Awake P", "OnEnable P", "OnDisable P", "OnEnable P", "Start P"}));
}

TEST_F(Lifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
    SceneObject* o = world.CreateObject("S");
    o->AddComponent<Spawner>();
    world.Step();
    // Awake and OnEnable run inside AddComponent (before the tag is set), Start waits.
    EXPECT_EQ(Journal(), (Lines{"Awake S", "OnEnable S", "spawned"}));
    Journal().clear();
    // By now the tag is set, so the new probe is logged as late. Its Start leads its first
    // complete frame of updates.
    world.Step();
    EXPECT_EQ(Journal(),
              (Lines{"Start late", "FixedUpdate late", "Update late", "LateUpdate late"}));
}

TEST_F(Lifecycle, DestroyWaitsForTheEndOfTheFrame) {
    SceneObject* parent = world.CreateObject("D");
    Probe* p = parent->AddComponent<Probe>();
    SceneObject* child = world.CreateObject("Dc", &parent->transform());
    child->AddComponent<Probe>()->logUpdates = false;
    p->logUpdates = false;
    // These handles do not keep their targets alive; they turn false once the objects are gone,
    // which is how the test sees the moment of destruction.
    Ref<Probe> ref(p);
    Ref<SceneObject> childRef(child);
    world.Step();
    Journal().clear();
    parent->Destroy();
    EXPECT_TRUE(ref);  // still alive until the frame ends
    int renderedWhileAlive = 0;
    // Rendering comes late in the frame, so the hook proves that an object marked for destruction
    // can still be used up to there.
    world.AddHook(FramePhase::Rendering, [&](World&) { renderedWhileAlive += ref ? 1 : 0; });
    world.Step();
    EXPECT_EQ(renderedWhileAlive, 1);
    // The whole subtree is disabled before anything in it is destroyed, parent first in both
    // passes. OnDisable can thus still count on the other objects.
    EXPECT_EQ(Journal(), (Lines{"OnDisable D", "OnDisable Dc", "OnDestroy D", "OnDestroy Dc"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(world.Find("D"), nullptr);
}

TEST_F(Lifecycle, DestroyingOneComponentLeavesTheObject) {
    SceneObject* o = world.CreateObject("K");
    Probe* p = o->AddComponent<Probe>();
    p->logUpdates = false;
    Ref<Probe> ref(p);
    // Takes the component and not its object, and is carried out at the end of the next frame like
    // any other destruction.
    Destroy(p);
    world.Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(o->GetComponent<Probe>(), nullptr);
    EXPECT_EQ(world.Find("K"), o);
    EXPECT_EQ(Journal().back(), "OnDestroy K");
}

TEST_F(Lifecycle, AnUpdateThatThrowsIsLoggedAndTheFrameGoesOn) {
    world.CreateObject("T")->AddComponent<Thrower>();
    world.CreateObject("U")->AddComponent<Probe>()->tag = "second";
    // Has to exist before the frame runs, or the error would not be captured.
    ScopedLogCapture log;
    world.Step();
    // The second object's update must still happen in the same frame as the throw.
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "Update second"), Journal().end());
    // Exactly one entry, carrying the text of the exception.
    EXPECT_EQ(log.Count(LogType::Error, "boom"), 1u);
}

TEST_F(Lifecycle, WorldTeardownDisablesThenDestroys) {
    {
        // A world of its own in an inner block, so that its destructor has run before the journal
        // is checked.
        World w2;
        SceneObject* o = w2.CreateObject("W");
        o->AddComponent<Probe>()->logUpdates = false;
        // Drops Awake and OnEnable. No frame is ever stepped here, so the teardown calls must not
        // depend on Start having run.
        Journal().clear();
    }
    EXPECT_EQ(Journal(), (Lines{"OnDisable W", "OnDestroy W"}));
}

}  // namespace
}  // namespace engine::test
