// The animator component on a World: curves written to properties by name, events calling
// operations by name on the components of its object, the animation phase between Update and
// LateUpdate, and bad content.
#include "engine/anim/animator.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/anim/animation_assets.h"
#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/scene/world.h"
#include "tests/support/modules.h"

namespace engine {

// A component with registered fields and operations, recording the calls it gets.
class AnimProbe : public Behaviour {
    // The binding cases at the end of the tests look AnimProbe up by this type name, as do the
    // clip curves with "component": "AnimProbe".
    KORVEL_TYPE(AnimProbe, Behaviour);
    float level = 0.0f;
    Color tint{1, 1, 1, 1};
    bool flag = false;
    // One entry per call in call order, with the argument appended: Hook(1) gives "Hook1" and
    // Note("mid") gives "Note:mid". Comparing the whole vector therefore checks order, count and
    // arguments at once.
    std::vector<std::string> calls;
    void Ping() { calls.push_back("Ping"); }
    void Hook(int v) { calls.push_back("Hook" + std::to_string(v)); }
    void Note(std::string s) { calls.push_back("Note:" + s); }
};

// Clips reach the probe only by the names registered here. Renaming a field or operation breaks
// the JSON in SetUp and the binding cases, not the build.
KORVEL_REGISTER(AnimProbe) {
    KORVEL_FIELD(level);
    KORVEL_FIELD(tint);
    KORVEL_FIELD(flag);
    KORVEL_OP(Ping);
    KORVEL_OP(Hook);
    KORVEL_OP(Note);
}

// Sets "Go" in Update and notes in LateUpdate whether the animator has already moved on.
class PhaseProbe : public Behaviour {
    KORVEL_TYPE(PhaseProbe, Behaviour);
    // Borrowed, and used without a null check in Update and LateUpdate, so a test must set it
    // before the first world step.
    Animator* animator = nullptr;
    bool setInUpdate = false;
    bool inStateAtLateUpdate = false;

  protected:
    void Update() override {
        // Only the first Update sets the trigger. Setting it again once the animator is in Moving
        // would leave a new "Go" pending, since no transition there takes it, and the final
        // IsTriggerSet check would fail.
        if (!setInUpdate) animator->SetTrigger("Go");
        setInUpdate = true;
    }
    // Overwritten in each LateUpdate, so after a step it holds the answer for the latest frame.
    void LateUpdate() override { inStateAtLateUpdate = animator->IsInState("Moving"); }
};

KORVEL_REGISTER(PhaseProbe) {}
// The AnimBindingNames cases refer to AnimProbe by name without creating a component, so the type
// has to be known before any test runs.
KORVEL_TEST_INSTALL([] {
    AnimProbe::StaticType();
    PhaseProbe::StaticType();
});

namespace {

// Each test gets a World with Root, carrying an AnimProbe and an Animator, and Child below it.
// Assets come from files_, so a test adds JSON there and then sets a controller path. The default
// controller waits in Idle until "Go" is set.
class AnimatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Moving has no transition out and does not loop, so once entered it stays current and
        // holds the clip's last values.
        files_["c/move"] = R"({
          "parameters": [{"name": "Go", "type": "trigger"}],
          "layers": [{"defaultState": "Idle",
            "states": [{"name": "Idle"}, {"name": "Moving", "clip": "c/move_clip"}],
            "transitions": [{"from": "Idle", "to": "Moving", "conditions": [{"parameter": "Go"}]}]}]})";
        // A curve without a path animates the animator's own object, and "Child" is looked up
        // below it. A "constant" key holds its value until the next key: level is 5 up to 0.5 s,
        // then 7. The last two events are meant to fail: no component offers Missing, and Hook
        // takes an int, not that text.
        files_["c/move_clip"] = R"({"name": "Move", "length": 1,
          "curves": [
            {"component": "Transform", "property": "localPosition.x",
             "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 2}]},
            {"path": "Child", "component": "Transform", "property": "localScale.y",
             "keys": [{"time": 0, "value": 1, "mode": "smooth"}, {"time": 1, "value": 3}]},
            {"component": "AnimProbe", "property": "level",
             "keys": [{"time": 0, "value": 5, "mode": "constant"}, {"time": 0.5, "value": 7}]},
            {"component": "AnimProbe", "property": "tint.a",
             "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]},
            {"component": "AnimProbe", "property": "flag",
             "keys": [{"time": 0, "value": false, "mode": "constant"}, {"time": 0.75, "value": true}]},
            {"path": "Child", "property": "active",
             "keys": [{"time": 0, "value": true, "mode": "constant"}, {"time": 0.5, "value": false}]}
          ],
          "events": [{"time": 0.2, "operation": "Hook", "int": 1},
                     {"time": 0.4, "operation": "Note", "string": "mid"},
                     {"time": 0.6, "operation": "Ping"},
                     {"time": 0.8, "operation": "Missing"},
                     {"time": 0.9, "operation": "Hook", "string": "not a number"}]})";
        // The lambda keeps a pointer to this fixture and searches files_ at each call, so files
        // added later in a test are found. TearDown resets the assets because the pointer is good
        // only as long as the fixture.
        AnimationAssets::SetReader([this](std::string_view path) -> std::optional<std::string> {
            auto it = files_.find(std::string(path));
            if (it == files_.end()) return std::nullopt;
            return it->second;
        });
        root_ = world_.CreateObject("Root");
        child_ = world_.CreateObject("Child", &root_->transform());
        probe_ = root_->AddComponent<AnimProbe>();
        animator_ = root_->AddComponent<Animator>();
        // The controller is loaded here, not at the first step, so the reader and the JSON must
        // already be in place.
        animator_->SetControllerPath("c/move");
    }
    void TearDown() override { AnimationAssets::Reset(); }

    World world_;
    std::map<std::string, std::string> files_;
    // Borrowed pointers to what world_ created; the tests do not delete them.
    SceneObject* root_ = nullptr;
    SceneObject* child_ = nullptr;
    AnimProbe* probe_ = nullptr;
    Animator* animator_ = nullptr;
};

TEST_F(AnimatorTest, CurvesWritePropertiesByNameAtKeyTimes) {
    ASSERT_TRUE(animator_->hasController());
    animator_->SetTrigger("Go");
    animator_->Advance(0.0f);  // enters Moving at time 0
    EXPECT_FLOAT_EQ(root_->transform().localPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(probe_->level, 5.0f);
    EXPECT_FLOAT_EQ(probe_->tint.a, 0.0f);
    EXPECT_TRUE(child_->activeSelf());
    // At 0.5 s x is halfway from 0 to 2. The keys at exactly 0.5 already count, so level is 7 and
    // Child is inactive, while flag holds false until 0.75.
    animator_->Advance(0.5f);
    EXPECT_FLOAT_EQ(root_->transform().localPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(child_->transform().localScale().y, 2.0f);  // smooth: halfway at the middle
    EXPECT_FLOAT_EQ(probe_->level, 7.0f);
    EXPECT_FLOAT_EQ(probe_->tint.a, 0.5f);
    EXPECT_FALSE(probe_->flag);
    EXPECT_FALSE(child_->activeSelf());
    // Clip time is now 1.0, past the flag key at 0.75 and on the last key of x.
    animator_->Advance(0.5f);
    EXPECT_FLOAT_EQ(root_->transform().localPosition().x, 2.0f);
    EXPECT_TRUE(probe_->flag);
    animator_->Advance(1.0f);  // not looping: held at the end
    EXPECT_FLOAT_EQ(root_->transform().localPosition().x, 2.0f);
}

TEST_F(AnimatorTest, EventsFireOnceInOrderAcrossAFrameThatSkipsThem) {
    ScopedLogCapture log;
    animator_->SetTrigger("Go");
    // The entering frame also plays its 0.1 s, which is still short of the first event at 0.2.
    animator_->Advance(0.1f);
    EXPECT_TRUE(probe_->calls.empty());
    animator_->Advance(5.0f);  // one long frame passes every event
    // A further frame past the end must add nothing, either to the calls or to the warning counts
    // below.
    animator_->Advance(1.0f);
    EXPECT_EQ(probe_->calls, (std::vector<std::string>{"Hook1", "Note:mid", "Ping"}));
    // An operation no component offers, and an argument that does not fit: warned, then ignored.
    EXPECT_EQ(
        log.Count(LogType::Warning, "event Missing of clip 'Move' on 'Root': no component offers"),
        1u);
    // The bad argument is dropped before the call, which is why calls holds one Hook entry and not
    // two.
    EXPECT_EQ(log.Count(LogType::Warning, "AnimProbe does not take that argument"), 1u);
}

TEST_F(AnimatorTest, EventsReachEveryComponentOfferingTheOperation) {
    // Added after the controller was set, so the receivers cannot be a list fixed at that moment.
    auto* second = root_->AddComponent<AnimProbe>();
    auto* onChild = child_->AddComponent<AnimProbe>();
    animator_->SetTrigger("Go");
    // 0.3 s passes the event at 0.2 and stops short of the one at 0.4, so each probe on Root gets
    // one call.
    animator_->Advance(0.3f);
    EXPECT_EQ(probe_->calls, std::vector<std::string>{"Hook1"});
    EXPECT_EQ(second->calls, std::vector<std::string>{"Hook1"});
    EXPECT_TRUE(onChild->calls.empty());  // only the controller's own object
}

TEST_F(AnimatorTest, AnimationPhaseRunsAfterUpdateAndBeforeLateUpdate) {
    auto* phase = root_->AddComponent<PhaseProbe>();
    phase->animator = animator_;
    world_.Step();  // Start
    world_.Step();
    EXPECT_TRUE(phase->setInUpdate);
    // Update sets "Go", the animator takes the transition, and LateUpdate already sees Moving. An
    // animator running before Update, or after LateUpdate, would show the change a frame late.
    EXPECT_TRUE(phase->inStateAtLateUpdate);
    EXPECT_FALSE(animator_->IsTriggerSet("Go"));
}

TEST_F(AnimatorTest, InactiveObjectHoldsStateAndPendingTrigger) {
    root_->SetActive(false);
    // Setting a trigger works on an inactive object, but its animator does not advance, so no
    // transition can consume it in the three frames below.
    animator_->SetTrigger("Go");
    world_.StepFrames(3);
    EXPECT_TRUE(animator_->IsInState("Idle"));
    EXPECT_TRUE(animator_->IsTriggerSet("Go"));
    root_->SetActive(true);
    world_.StepFrames(1);
    EXPECT_TRUE(animator_->IsInState("Moving"));
}

TEST_F(AnimatorTest, UnboundPropertiesWarnOnceAndTheRestStillAnimate) {
    // Three curves fail for different reasons: a missing object, an unknown type, and a part of a
    // scalar. The fourth is valid and must still be written.
    files_["c/bad_clip"] = R"({"length": 1, "curves": [
        {"path": "Nobody", "component": "Transform", "property": "localPosition.x", "keys": [{"time": 0, "value": 1}]},
        {"component": "NoSuchType", "property": "x", "keys": [{"time": 0, "value": 1}]},
        {"component": "AnimProbe", "property": "level.q", "keys": [{"time": 0, "value": 1}]},
        {"component": "AnimProbe", "property": "level", "keys": [{"time": 0, "value": 9}]}]})";
    // Without a defaultState the first state is entered, so clip A plays with no trigger.
    files_["c/bad"] =
        R"({"layers": [{"states": [{"name": "A", "clip": "c/bad_clip", "loop": true}]}]})";
    ScopedLogCapture log;
    animator_->SetControllerPath("c/bad");
    // Two frames, so that a warning repeated on each frame would make the counts below 2.
    animator_->Advance(0.1f);
    animator_->Advance(0.1f);
    // A curve with a single key gives that key's value at any time.
    EXPECT_FLOAT_EQ(probe_->level, 9.0f);
    EXPECT_EQ(log.Count(LogType::Warning, "no object 'Nobody' below 'Root'"), 1u);
    EXPECT_EQ(log.Count(LogType::Warning, "unknown component type 'NoSuchType'"), 1u);
    EXPECT_EQ(log.Count(LogType::Warning, "has no animatable property 'level.q'"), 1u);
}

TEST_F(AnimatorTest, RefusedControllerLogsFileAndPathAndStaysInert) {
    files_["c/broken"] = R"({"layers": [{"defaultState": "Nope", "states": [{"name": "A"}]}]})";
    ScopedLogCapture log;
    // A separate object, because the fixture's animator already has a valid controller.
    auto* other = world_.CreateObject("Other")->AddComponent<Animator>();
    other->SetControllerPath("c/broken");
    EXPECT_EQ(log.Count(LogType::Error, "c/broken: /layers/0/defaultState: unknown state 'Nope'"),
              1u);
    EXPECT_FALSE(other->hasController());
    other->SetTrigger("Go");
    world_.StepFrames(2);
    // Counts errors of any text: setting a trigger and stepping without a controller must not log
    // another or try the load again.
    EXPECT_EQ(log.Count(LogType::Error), 1u);
}

TEST_F(AnimatorTest, TriggerByNameThroughTheRegistry) {
    // Takes the route an event or other data-driven caller would use: the operation is found by
    // name and the argument is passed as a Value.
    ASSERT_TRUE(InvokeOperation(*animator_, "SetTrigger", Value("Go")));
    EXPECT_TRUE(animator_->IsTriggerSet("Go"));
    ASSERT_TRUE(InvokeOperation(*animator_, "ResetTrigger", Value("Go")));
    EXPECT_FALSE(animator_->IsTriggerSet("Go"));
}

// The names a clip animates, checked without a scene (`korvel anim check`).
struct BindingNameCase {
    const char* name;
    CurveBinding binding;
    const char* failure;  // null when the binding is fine
};

class AnimBindingNames : public ::testing::TestWithParam<BindingNameCase> {};

// Only type and property names are checked, not the path: "Glow" passes although no such object
// exists.
TEST_P(AnimBindingNames, TypeAndPropertyMustExist) {
    const BindingNameCase& c = GetParam();
    std::string why;
    EXPECT_EQ(CheckBindingNames(c.binding, &why), c.failure == nullptr) << why;
    // The failure is matched as a part of the message, so a case may give only the words that
    // matter.
    if (c.failure) {
        EXPECT_NE(why.find(c.failure), std::string::npos) << why;
    }
}

// The accepted parts depend on the property's type: localRotation has a w, localPosition does not,
// and the scalar level has no parts. "enabled" passes although AnimProbe does not register it
// itself. SceneObject offers only "active".
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimBindingNames,
    ::testing::Values(
        BindingNameCase{"ActiveFlag", {"Glow", "SceneObject", "active"}, nullptr},
        BindingNameCase{"TransformPart", {"", "Transform", "localPosition.y"}, nullptr},
        BindingNameCase{"RotationW", {"", "Transform", "localRotation.w"}, nullptr},
        BindingNameCase{"FloatField", {"", "AnimProbe", "level"}, nullptr},
        BindingNameCase{"ColourPart", {"", "AnimProbe", "tint.a"}, nullptr},
        BindingNameCase{"Enabled", {"", "AnimProbe", "enabled"}, nullptr},
        BindingNameCase{"UnknownType",
                        {"Panel", "CanvasGroup", "alpha"},
                        "unknown component type 'CanvasGroup'"},
        BindingNameCase{"UnknownField",
                        {"", "AnimProbe", "alpha"},
                        "AnimProbe has no animatable property 'alpha'"},
        BindingNameCase{"PartOfAScalar", {"", "AnimProbe", "level.x"}, "no animatable property"},
        BindingNameCase{"FourthPartOfAPosition",
                        {"", "Transform", "localPosition.w"},
                        "no animatable property"},
        BindingNameCase{"SceneObjectOtherThanActive",
                        {"", "SceneObject", "visible"},
                        "SceneObject has no animated property 'visible'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
