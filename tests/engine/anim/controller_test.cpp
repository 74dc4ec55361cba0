// Controller assets refused at load, and the state machine: trigger persistence and
// consumption, any-state transitions, exit times, conditions, events across frames.
#include <gtest/gtest.h>

#include <map>

#include "engine/anim/animation_assets.h"
#include "engine/anim/controller_runtime.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// In-memory assets for each test.
class ControllerTest : public ::testing::Test {
  protected:
    // clips/one has events at its start, middle and end to show which frame fires each. clips/loop
    // is 0.5 s long with one event per pass, so a long frame crosses it several times.
    void SetUp() override {
        files_["clips/one"] = R"({"length": 1, "events": [
            {"time": 0, "operation": "Begin"}, {"time": 0.5, "operation": "Half"},
            {"time": 1, "operation": "End"}]})";
        files_["clips/loop"] =
            R"({"length": 0.5, "events": [{"time": 0.25, "operation": "Tick"}]})";
        // Clips named by a controller are read through this lambda while the controller is parsed,
        // so a test must fill files_ before calling Load. An absent path gives nullopt, which the
        // parser reports as an unknown clip.
        AnimationAssets::SetReader([this](std::string_view path) -> std::optional<std::string> {
            auto it = files_.find(std::string(path));
            if (it == files_.end()) return std::nullopt;
            return it->second;
        });
    }
    void TearDown() override { AnimationAssets::Reset(); }

    // Returns null when the controller is refused. The message is copied out only if the caller
    // passes a string, so tests that expect success can leave it out.
    std::shared_ptr<const ControllerAsset> Load(const std::string& json,
                                                std::string* error = nullptr) {
        std::string e;
        auto asset = AnimationAssets::ParseController(json, "test.controller.json", &e);
        if (error) *error = e;
        return asset;
    }

    // Advances one frame and returns the names of the events fired.
    static std::string Step(ControllerRuntime& r, float dt) {
        std::vector<ControllerRuntime::FiredEvent> events;
        r.Advance(dt, events);
        std::string s;
        for (const auto& e : events) s += (s.empty() ? "" : ",") + e.event->operation;
        return s;
    }

    std::map<std::string, std::string> files_;
};

// Idle -(Start)-> Intro -(exit 1)-> Map; Map -(Next)-> Idle; any -(Reset)-> Idle.
const char* kExperience = R"({
  "parameters": [{"name": "Start", "type": "trigger"}, {"name": "Reset", "type": "trigger"},
                 {"name": "Next", "type": "trigger"}, {"name": "Map", "type": "trigger"},
                 {"name": "SeenIntro", "type": "bool"}, {"name": "Level", "type": "int", "default": 2},
                 {"name": "Speed", "type": "float", "default": 0.5}],
  "layers": [{
    "name": "Base", "defaultState": "Idle",
    "states": [{"name": "Idle"}, {"name": "Intro", "clip": "clips/one"},
               {"name": "Map", "clip": "clips/loop", "loop": true},
               {"name": "Skip"}, {"name": "High"}],
    "transitions": [
      {"from": "Idle", "to": "Intro", "conditions": [{"parameter": "Start"}, {"parameter": "SeenIntro", "mode": "ifNot"}]},
      {"from": "Idle", "to": "Skip", "conditions": [{"parameter": "Start"}, {"parameter": "SeenIntro"}]},
      {"from": "Intro", "to": "Map", "exitTime": 1},
      {"from": "Map", "to": "Idle", "conditions": [{"parameter": "Next"}]},
      {"from": "Skip", "to": "High", "conditions": [{"parameter": "Level", "mode": "greater", "value": 2}]},
      {"anyState": true, "to": "Idle", "canTransitionToSelf": false, "conditions": [{"parameter": "Reset"}]}
    ]}]})";

TEST_F(ControllerTest, TriggerNoTransitionTakesStaysPending) {
    auto asset = Load(kExperience);
    ASSERT_TRUE(asset);
    ControllerRuntime r(asset);
    r.SetTrigger("Map");  // no transition out of Idle reads "Map"
    Step(r, 0.1f);
    Step(r, 0.1f);
    // Frames alone do not clear a trigger. It goes when a transition that reads it is taken, or
    // through ResetTrigger.
    EXPECT_TRUE(r.GetTrigger("Map"));
    EXPECT_TRUE(r.IsInState(0, "Idle"));
    r.ResetTrigger("Map");
    EXPECT_FALSE(r.GetTrigger("Map"));
}

TEST_F(ControllerTest, TransitionConsumesItsTriggerOnce) {
    ControllerRuntime r(Load(kExperience));
    r.SetTrigger("Start");
    // The entering frame also plays its own 0.1 s, so the clip time after these steps is 0.1, 0.6
    // and 1.0.
    EXPECT_EQ(Step(r, 0.1f), "Begin");  // entered and the event at 0 fired
    EXPECT_TRUE(r.IsInState(0, "Intro"));
    EXPECT_FALSE(r.GetTrigger("Start"));
    // "Next" set while in Intro waits until Map takes it.
    r.SetTrigger("Next");
    EXPECT_EQ(Step(r, 0.5f), "Half");
    EXPECT_EQ(Step(r, 0.4f), "End");  // time 1.0: end of the clip
    EXPECT_TRUE(r.GetTrigger("Next"));
    // The exit time is tested against the time reached by earlier frames. The step that arrived at
    // 1.0 fired "End" and stayed in Intro; this one makes the move.
    Step(r, 0.1f);  // exit time reached: Intro -> Map
    EXPECT_TRUE(r.IsInState(0, "Map"));
    // One transition per step: "Next" is already pending on arrival in Map, yet it is used only by
    // the following step.
    EXPECT_TRUE(r.GetTrigger("Next"));
    Step(r, 0.1f);  // Map -> Idle consumes "Next"
    EXPECT_TRUE(r.IsInState(0, "Idle"));
    EXPECT_FALSE(r.GetTrigger("Next"));
}

TEST_F(ControllerTest, AnyStateTransitionLeavesEveryStateButNotItself) {
    ControllerRuntime r(Load(kExperience));
    r.SetTrigger("Start");
    Step(r, 0.1f);
    ASSERT_TRUE(r.IsInState(0, "Intro"));
    // No transition out of Intro reads "Reset", so only the any-state transition can bring it back
    // to Idle.
    r.SetTrigger("Reset");
    Step(r, 0.1f);
    EXPECT_TRUE(r.IsInState(0, "Idle"));
    EXPECT_FALSE(r.GetTrigger("Reset"));
    // Already in Idle: the self-transition is excluded, so "Reset" stays pending.
    r.SetTrigger("Reset");
    Step(r, 0.1f);
    EXPECT_TRUE(r.GetTrigger("Reset"));
}

TEST_F(ControllerTest, BoolAndIntConditionsChooseTheTransition) {
    ControllerRuntime r(Load(kExperience));
    // Both transitions out of Idle read "Start"; SeenIntro decides between them. True blocks the
    // "ifNot" condition to Intro and satisfies the one to Skip.
    r.SetBool("SeenIntro", true);
    EXPECT_TRUE(r.GetBool("SeenIntro"));
    r.SetTrigger("Start");
    Step(r, 0.1f);
    EXPECT_TRUE(r.IsInState(0, "Skip"));
    EXPECT_EQ(r.GetInteger("Level"), 2);  // default from the asset
    Step(r, 0.1f);
    EXPECT_TRUE(r.IsInState(0, "Skip"));  // 2 is not greater than 2
    // 3 is greater than 2, so the transition that was refused in the last step is now taken
    // without any trigger.
    r.SetInteger("Level", 3);
    Step(r, 0.1f);
    EXPECT_TRUE(r.IsInState(0, "High"));
    // No transition reads Speed; this only checks that a float default comes from the asset.
    EXPECT_FLOAT_EQ(r.GetFloat("Speed"), 0.5f);
}

TEST_F(ControllerTest, LoopingStateFiresEachLoopAcrossALongFrame) {
    ControllerRuntime r(Load(kExperience));
    r.SetTrigger("Start");
    // Zero-length steps take a transition without playing any time. Intro is entered at 0, the
    // next step brings it to 1.0, and the one after enters Map at exactly 0, which makes the tick
    // times below exact.
    Step(r, 0.0f);
    Step(r, 1.0f);
    Step(r, 0.0f);  // exit time: into Map
    ASSERT_TRUE(r.IsInState(0, "Map"));
    EXPECT_EQ(Step(r, 1.3f), "Tick,Tick,Tick");  // ticks at 0.25, 0.75, 1.25
    // The sample time is wrapped to the clip's length: 1.3 less two passes of 0.5 leaves 0.3.
    // Compared with a tolerance because of float rounding.
    EXPECT_NEAR(r.SampleTime(0), 0.3f, 1e-5f);
}

TEST_F(ControllerTest, UnknownOrMistypedParameterWarnsAndChangesNothing) {
    ControllerRuntime r(Load(kExperience));
    ScopedLogCapture log;
    r.SetTrigger("Nope");
    // Start exists but is a trigger, so setting it as a bool must warn and must not leave it set,
    // as the last check confirms.
    r.SetBool("Start", true);
    EXPECT_EQ(log.Count(LogType::Warning, "parameter 'Nope' does not exist"), 1u);
    EXPECT_EQ(log.Count(LogType::Warning, "parameter 'Start' is a trigger"), 1u);
    EXPECT_FALSE(r.GetTrigger("Start"));
}

struct BadController {
    const char* name;
    const char* json;
    // Begins with the JSON path, because the test puts the file name directly in front of it.
    const char* fragment;
};

// Takes the reader and Load from ControllerTest. WithParamInterface adds just the parameter,
// whereas TestWithParam would bring in a second Test base.
class BadControllers : public ControllerTest,
                       public ::testing::WithParamInterface<BadController> {};

TEST_P(BadControllers, AreRefusedWithFileAndJsonPath) {
    std::string error;
    EXPECT_FALSE(Load(GetParam().json, &error));
    // File name and fragment are matched as one piece, so the JSON path must follow the file name
    // at once.
    EXPECT_NE(error.find(std::string("test.controller.json: ") + GetParam().fragment),
              std::string::npos)
        << error;
}

// Each case is otherwise complete, so that the intended fault is the one reported:
// UnknownSourceState has an exit time, for example, or it would also lack a condition. State,
// parameter and clip names are all resolved at load, so a wrong name is refused there and not met
// during play.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadControllers,
    ::testing::Values(
        BadController{"UnknownDefaultState",
                      R"({"layers": [{"defaultState": "Nope", "states": [{"name": "A"}]}]})",
                      "/layers/0/defaultState: unknown state 'Nope'"},
        BadController{
            "UnknownTargetState",
            R"({"parameters": [{"name": "T", "type": "trigger"}], "layers": [{"states": [{"name": "A"}],
                         "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "T"}]}]}]})",
            "/layers/0/transitions/0/to: unknown state 'B'"},
        BadController{
            "UnknownSourceState",
            R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "X", "to": "A", "exitTime": 1}]}]})",
            "/layers/0/transitions/0/from: unknown state 'X'"},
        BadController{"UnknownParameter",
                      R"({"layers": [{"states": [{"name": "A"}],
                         "transitions": [{"anyState": true, "to": "A", "conditions": [{"parameter": "Go"}]}]}]})",
                      "/layers/0/transitions/0/conditions/0/parameter: unknown parameter 'Go'"},
        BadController{
            "UnknownClip",
            R"({"layers": [{"states": [{"name": "A"}, {"name": "B", "clip": "clips/none"}]}]})",
            "/layers/0/states/1/clip: unknown clip 'clips/none'"},
        BadController{"DuplicateState",
                      R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})",
                      "/layers/0/states/1/name: duplicate state 'A'"},
        BadController{
            "ModeNotForType",
            R"({"parameters": [{"name": "B", "type": "bool"}], "layers": [{"states": [{"name": "A"}],
                         "transitions": [{"anyState": true, "to": "A", "conditions": [{"parameter": "B", "mode": "greater", "value": 1}]}]}]})",
            "/layers/0/transitions/0/conditions/0/mode: mode 'greater' does not apply to a bool"},
        BadController{
            "TransitionWithoutConditionOrExitTime",
            R"({"layers": [{"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]}]})",
            "/layers/0/transitions/0: a transition needs a condition or an exit time"},
        BadController{
            "FromAndAnyState",
            R"({"layers": [{"states": [{"name": "A"}], "transitions": [{"from": "A", "anyState": true, "to": "A", "exitTime": 1}]}]})",
            "/layers/0/transitions/0: a transition has either"},
        BadController{
            "UnknownParameterType",
            R"({"parameters": [{"name": "P", "type": "vector"}], "layers": [{"states": [{"name": "A"}]}]})",
            "/parameters/0/type: unknown type 'vector'"},
        BadController{"NoLayers", R"({"layers": []})",
                      "/layers: a controller needs at least one layer"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, RefusedClipContentIsNamedInTheControllerError) {
    // Valid JSON with a wrong type: the file is found, but its length is text and not a number.
    files_["clips/broken"] = R"({"length": "long"})";
    std::string error;
    EXPECT_FALSE(
        Load(R"({"layers": [{"states": [{"name": "A", "clip": "clips/broken"}]}]})", &error));
    // The clip's own error, with its file and path, is kept in brackets after the controller's
    // path, so the message leads to both files.
    EXPECT_NE(
        error.find("/layers/0/states/0/clip: unknown clip 'clips/broken' (clips/broken: /length: "
                   "expected a number)"),
        std::string::npos)
        << error;
}

TEST_F(ControllerTest, MissingControllerLogsOneError) {
    ScopedLogCapture log;
    // Loading by path reports a failure through the log and returns null, whereas ParseController
    // hands its message to the caller.
    EXPECT_FALSE(AnimationAssets::Controller("anim/missing"));
    EXPECT_EQ(log.Count(LogType::Error, "anim/missing"), 1u);
}

}  // namespace
}  // namespace engine
