// Clip files: what is refused (with the JSON path), key values, and which events a time range
// passes over.
#include <gtest/gtest.h>

#include "engine/anim/animation_clip.h"

namespace engine {
namespace {

// Parses clip JSON, checks the resulting curves and events or the refusal message, and then asks a
// small hand-built clip which events lie in a time range. ParseOk reports the parse error as a
// test failure but still returns the null clip, so a caller must assert the result before using
// it. The refusal and range tests are driven by tables, where a new row is a new test.
std::shared_ptr<AnimationClip> ParseOk(const std::string& text) {
    std::string error;
    auto clip = AnimationClip::Parse(text, "test.clip.json", &error);
    EXPECT_TRUE(clip) << error;
    return clip;
}

TEST(Clip, ParsesCurvesEventsAndArguments) {
    auto clip = ParseOk(R"({
      "name": "Intro", "length": 2,
      "curves": [
        {"path": "Card", "component": "Transform", "property": "localPosition.x",
         "keys": [{"time": 0, "value": 0}, {"time": 2, "value": 4, "mode": "constant"}]},
        {"path": "Card/Glow", "property": "active",
         "keys": [{"time": 0, "value": false, "mode": "constant"}, {"time": 1, "value": true}]}
      ],
      "events": [
        {"time": 1.5, "operation": "ShowPopup", "int": 2},
        {"time": 0.5, "operation": "SetLabel", "string": "hi"},
        {"time": 0.5, "operation": "NextAnim"},
        {"time": 1.0, "operation": "Fade", "float": 0.25}
      ]})");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "Intro");
    ASSERT_EQ(clip->curves().size(), 2u);
    // Halfway between 0 at 0 s and 4 at 2 s. The "constant" mode sits on the last key, so it does
    // not affect the stretch before it.
    EXPECT_FLOAT_EQ(clip->curves()[0].curve.Evaluate(1.0f), 2.0f);
    // The file gives no component for this curve. It is filled in for "active"; the
    // MissingComponent case shows that "alpha" without one is refused.
    EXPECT_EQ(clip->curves()[1].binding.component, "SceneObject");
    EXPECT_EQ(clip->curves()[1].binding.path, "Card/Glow");
    // Booleans are stored as numbers, so true evaluates to 1. The key at exactly 1.0 already
    // applies.
    EXPECT_FLOAT_EQ(clip->curves()[1].curve.Evaluate(1.0f), 1.0f);
    // Sorted by time, ties in file order.
    ASSERT_EQ(clip->events().size(), 4u);
    EXPECT_EQ(clip->events()[0].operation, "SetLabel");
    EXPECT_EQ(std::get<std::string>(clip->events()[0].argument), "hi");
    // NextAnim has no argument in the file, which is kept as monostate and not as a zero or an
    // empty string.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(clip->events()[1].argument));
    EXPECT_FLOAT_EQ(std::get<float>(clip->events()[2].argument), 0.25f);
    EXPECT_EQ(std::get<int>(clip->events()[3].argument), 2);
}

// One faulty clip; name becomes the test's suffix, so it must be unique and made of letters,
// digits or underscores.
struct BadClip {
    const char* name;
    const char* json;
    const char* fragment;  // expected in the error, after the file name
};

class BadClips : public ::testing::TestWithParam<BadClip> {};

TEST_P(BadClips, AreRefusedWithTheJsonPath) {
    std::string error;
    EXPECT_FALSE(AnimationClip::Parse(GetParam().json, "bad.clip.json", &error));
    // The file name and the fragment are searched separately, so text may stand between them.
    EXPECT_NE(error.find("bad.clip.json: "), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().fragment), std::string::npos) << error;
}

// Array indexes in the paths count from 0, and the path names the element at fault: for keys at
// 0.5 and 0.2 it is the second, keys/1. Unknown keys are errors too, so a misspelt optional key is
// not silently skipped.
INSTANTIATE_TEST_SUITE_P(
    Faults, BadClips,
    ::testing::Values(
        BadClip{"NotJson", "{", "/: not valid JSON"},
        BadClip{"NoLength", R"({"curves": []})", "/length: missing"},
        BadClip{"NegativeLength", R"({"length": -1})", "/length: expected a length"},
        BadClip{"UnknownKey", R"({"length": 1, "speed": 2})", "/speed: unknown key"},
        BadClip{"KeysOutOfOrder",
                R"({"length": 1, "curves": [{"component": "Transform", "property": "localScale.x",
                    "keys": [{"time": 0.5, "value": 1}, {"time": 0.2, "value": 2}]}]})",
                "/curves/0/keys/1/time: key times must increase"},
        BadClip{"KeyAfterEnd",
                R"({"length": 1, "curves": [{"component": "Transform", "property": "localScale.x",
                    "keys": [{"time": 2, "value": 1}]}]})",
                "/curves/0/keys/0/time: key time outside"},
        BadClip{"UnknownMode",
                R"({"length": 1, "curves": [{"component": "Transform", "property": "localScale.x",
                    "keys": [{"time": 0, "value": 1, "mode": "bezier"}]}]})",
                "/curves/0/keys/0/mode: unknown mode 'bezier'"},
        BadClip{
            "MissingComponent",
            R"({"length": 1, "curves": [{"property": "alpha", "keys": [{"time": 0, "value": 1}]}]})",
            "/curves/0/component: missing"},
        BadClip{"NoKeys", R"({"length": 1, "curves": [{"property": "active", "keys": []}]})",
                "/curves/0/keys: a curve needs at least one key"},
        BadClip{"TwoArguments",
                R"({"length": 1, "events": [{"time": 0, "operation": "A", "int": 1, "float": 2}]})",
                "/events/0: an event takes at most one argument"},
        BadClip{"FractionalInt",
                R"({"length": 1, "events": [{"time": 0, "operation": "A", "int": 1.5}]})",
                "/events/0/int: expected a 32-bit integer"},
        BadClip{"EventAfterEnd", R"({"length": 1, "events": [{"time": 3, "operation": "A"}]})",
                "/events/0/time: event time outside"},
        BadClip{"NoOperation", R"({"length": 1, "events": [{"time": 0}]})",
                "/events/0/operation: missing"}),
    [](const auto& info) { return std::string(info.param.name); });

// A 1 s clip with events at 0, 0.5 and 1.
AnimationClip ThreeEvents() {
    // Built directly, without parsing, so the events are listed in time order here.
    return AnimationClip("t", 1.0f, {}, {{0.0f, "A", {}}, {0.5f, "B", {}}, {1.0f, "C", {}}});
}

// Joins the one-letter operations, so "CA" shows both which events were collected and in what
// order.
std::string Names(const std::vector<const AnimationEvent*>& events) {
    std::string s;
    for (const auto* e : events) s += e->operation;
    return s;
}

struct RangeCase {
    const char* name;
    double from, to;
    bool includeFrom, loop;
    const char* expected;
};

class EventRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(EventRanges, FireOnceInTimeOrder) {
    const auto& c = GetParam();
    const auto clip = ThreeEvents();
    std::vector<const AnimationEvent*> out;
    // The range leaves out from, unless includeFrom is set, and includes to. Consecutive frames
    // that share a boundary thus fire an event on it once.
    clip.CollectEvents(c.from, c.to, c.includeFrom, c.loop, out);
    EXPECT_EQ(Names(out), c.expected);
}

// In LoopFiresEveryLoopInOneFrame the range 0.1 to 2.6 passes B at 0.5, C and A at 1, B at 1.5, C
// and A at 2, and B at 2.5: "BCABCAB". At a loop boundary the end event comes before the start
// event of the next pass.
INSTANTIATE_TEST_SUITE_P(
    Ranges, EventRanges,
    ::testing::Values(RangeCase{"EntryIncludesTimeZero", 0.0, 0.1, true, false, "A"},
                      RangeCase{"LaterFrameExcludesItsStart", 0.0, 0.1, false, false, ""},
                      RangeCase{"EventAtEndOfFrameFires", 0.1, 0.5, false, false, "B"},
                      RangeCase{"EventAtStartOfFrameDoesNotFireAgain", 0.5, 0.6, false, false, ""},
                      RangeCase{"FrameSkippingSeveralFiresAllInOrder", 0.0, 1.0, true, false,
                                "ABC"},
                      RangeCase{"NotLoopingStopsAtTheEnd", 0.6, 5.0, false, false, "C"},
                      RangeCase{"LoopBoundaryFiresEndThenStart", 0.6, 1.2, false, true, "CA"},
                      RangeCase{"LoopFiresEveryLoopInOneFrame", 0.1, 2.6, false, true, "BCABCAB"},
                      RangeCase{"LoopSecondPass", 1.4, 1.6, false, true, "B"},
                      RangeCase{"EmptyRange", 0.5, 0.5, false, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
