// Animo: curve values, the first and last setter values, zero durations, Kill, time scale 0, the
// value types and the persistent runner.
#include "korvel/tween/animo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "engine/core/time.h"
#include "tests/korvel/app/korvel_fixture.h"

namespace korvel::test {
namespace {

// Checks tweens at two levels: the curve functions alone, from a table of inputs and expected
// outputs, and whole tweens run frame by frame at 1/60 s. A tween calls its setter once inside the
// starting call and again as frames pass, so the tests look at the list of recorded calls and not
// just at the last value. The returned handle tells whether the tween still runs and is also what
// stops it.
struct CurveCase {
    const char* name;
    Curve curve;
    float t;
    float expected;
};
// Test names show the row name.
inline void PrintTo(const CurveCase& c, std::ostream* os) {
    *os << c.name;
}

class AnimoCurves : public ::testing::TestWithParam<CurveCase> {};

TEST_P(AnimoCurves, GiveTheirValues) {
    const CurveCase& c = GetParam();
    // The tolerance matches the table, whose expected values are rounded to four decimals.
    EXPECT_NEAR(Animo::GetTimeCurve(c.curve)(c.t), c.expected, 1e-4f);
}

// At the half-way point easeIn gives sin(45 degrees) = 0.7071 and is ahead of linear, while
// easeOut gives 1 - cos(45 degrees) = 0.2929 and lags behind. The two casts lie outside the enum
// and must fall back to linear.
INSTANTIATE_TEST_SUITE_P(
    Values, AnimoCurves,
    ::testing::Values(CurveCase{"LinearHalf", Curve::linear, 0.5f, 0.5f},
                      CurveCase{"EaseInHalf", Curve::easeIn, 0.5f, 0.7071f},
                      CurveCase{"EaseOutHalf", Curve::easeOut, 0.5f, 0.2929f},
                      CurveCase{"EaseInEaseOutHalf", Curve::easeInEaseOut, 0.5f, 0.5f},
                      CurveCase{"EaseInEaseOutQuarter", Curve::easeInEaseOut, 0.25f, 0.1464f},
                      CurveCase{"OutOfRangeIsLinear", static_cast<Curve>(7), 0.3f, 0.3f},
                      CurveCase{"NegativeIsLinear", static_cast<Curve>(-1), 0.8f, 0.8f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AnimoCurveEnds, EveryCurveMapsZeroToZeroAndOneToOne) {
    for (Curve c : {Curve::linear, Curve::easeIn, Curve::easeOut, Curve::easeInEaseOut}) {
        TimeCurve f = Animo::GetTimeCurve(c);
        // A tolerance of 1e-7 lets the result at 1 be one float step below 1 (about 6e-8), but no
        // more.
        EXPECT_NEAR(f(0), 0.0f, 1e-7f) << static_cast<int>(c);
        EXPECT_NEAR(f(1), 1.0f, 1e-7f) << static_cast<int>(c);
    }
}

class AnimoTest : public KorvelTest {
  protected:
    // Setters from Record() share this list, so a second tween in the same test appends to what
    // the first one left.
    std::vector<float> values;
    Setter<float> Record() {
        return [this](float v) { values.push_back(v); };
    }
};

TEST_F(AnimoTest, FirstValueIsStartAtOnceThenRisingToExactlyEnd) {
    engine::RoutineHandle h = Animo::Anim(0.3f, 1.0f, 0.5f, Record(), Curve::easeInEaseOut);
    ASSERT_EQ(values, std::vector<float>{0.3f});
    EXPECT_TRUE(h.running());
    Frames(29);
    EXPECT_TRUE(h.running());
    Frames(1);  // 30 frames of 1/60 s = 0.5 s
    EXPECT_FALSE(h.running());
    ASSERT_EQ(values.size(), 31u);
    // The comparison is strict, so a repeated value fails too and the end value can arrive only
    // once.
    for (size_t i = 1; i < values.size(); ++i) EXPECT_GT(values[i], values[i - 1]) << i;
    // Compared exactly: the last call must deliver the end value itself, without rounding from the
    // interpolation.
    EXPECT_EQ(values.back(), 1.0f);
    Frames(3);
    EXPECT_EQ(values.size(), 31u);
}

TEST_F(AnimoTest, ZeroAndNegativeDurationsJumpToTheEndAtTheEndOfTheFrame) {
    for (float duration : {0.0f, -1.0f}) {
        // Without this, the second duration would be compared with the first one's calls as well.
        values.clear();
        engine::RoutineHandle h = Animo::Anim(2.0f, 5.0f, duration, Record(), Curve::linear);
        EXPECT_EQ(values, std::vector<float>{2.0f});
        Frames(1);
        EXPECT_EQ(values, (std::vector<float>{2.0f, 5.0f})) << duration;
        EXPECT_FALSE(h.running());
    }
}

TEST_F(AnimoTest, KillStopsSetterCallsAtOnceAndIgnoresEmptyOrEndedHandles) {
    Animo::Kill({});
    engine::RoutineHandle h = Animo::Anim(0.0f, 1.0f, 1.0f, Record(), Curve::linear);
    Frames(5);
    // A copy is needed, since the setter would go on writing to the original list if Kill failed.
    const std::vector<float> before = values;
    Animo::Kill(h);
    EXPECT_FALSE(h.running());
    Frames(5);
    EXPECT_EQ(values, before);

    engine::RoutineHandle ended = Animo::Anim(0.0f, 1.0f, 0.0f, Record(), Curve::linear);
    Frames(1);
    Animo::Kill(ended);  // no effect, no crash
    EXPECT_EQ(values.back(), 1.0f);
}

TEST_F(AnimoTest, TimeScaleZeroHoldsTheValueUntilRestored) {
    engine::RoutineHandle h = Animo::Anim(0.0f, 1.0f, 0.5f, Record(), Curve::linear);
    Frames(10);
    const float held = values.back();
    engine::Time::SetTimeScale(0);
    Frames(20);  // the smoothed interval falls to 0 as soon as the scale is 0
    // With one start value and a call in each of the 30 frames, the list has 31 entries and this
    // covers indexes 11 to 30, the paused ones.
    for (size_t i = values.size() - 20; i < values.size(); ++i) EXPECT_EQ(values[i], held);
    EXPECT_TRUE(h.running());
    engine::Time::SetTimeScale(1);
    // Ten frames were used before the pause, so 20 remain at full speed; 40 leave room for the
    // smoothed interval to climb back.
    Frames(40);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(values.back(), 1.0f);
}

TEST_F(AnimoTest, ColourVectorAndRotationTweensStartAndEndExactly) {
    std::vector<engine::Color> colours;
    const engine::Color c0{0.1f, 0.2f, 0.3f, 0.125f}, c1{1, 0.5f, 0, 1};
    Animo::Anim(
        c0, c1, 0.25f, [&](engine::Color c) { colours.push_back(c); }, Curve::easeOut);

    std::vector<engine::Vec3> vectors;
    const engine::Vec3 v0{1, 2, 3}, v1{-4, 0.5f, 9};
    Animo::Anim(
        v0, v1, 0.25f, [&](engine::Vec3 v) { vectors.push_back(v); }, Curve::easeIn);

    std::vector<engine::Quat> rotations;
    const engine::Quat q0 = engine::Quat::Identity(), q1 = engine::Quat::Euler({0, 90, 0});
    Animo::Anim(
        q0, q1, 0.25f, [&](engine::Quat q) { rotations.push_back(q); }, Curve::linear);

    // A tween of 0.25 s takes 15 frames; the sixteenth shows that no call follows the end.
    Frames(16);
    ASSERT_GE(colours.size(), 3u);
    EXPECT_EQ(colours.front(), c0);
    EXPECT_EQ(colours.back(), c1);
    ASSERT_GE(vectors.size(), 3u);
    EXPECT_EQ(vectors.front(), v0);
    EXPECT_EQ(vectors.back(), v1);
    // The start value plus 15 frames.
    ASSERT_EQ(rotations.size(), 16u);
    EXPECT_EQ(rotations.front(), q0);
    EXPECT_EQ(rotations.back(), q1);
    // Linear progress: half-way through the rotation is the spherical mid-point (45 degrees).
    const engine::Quat mid = rotations[8];  // u = 8 / 15 after 8 frames of 1/60 s
    // 8/15 of 90 degrees is 48 degrees, so y is sin(24 degrees), about 0.407, and w is cos(24
    // degrees), about 0.914.
    const engine::Quat expected = engine::Slerp(q0, q1, 8.0f / 15.0f);
    EXPECT_NEAR(mid.x, expected.x, 1e-5f);
    EXPECT_NEAR(mid.y, expected.y, 1e-5f);
    EXPECT_NEAR(mid.w, expected.w, 1e-5f);
}

TEST_F(AnimoTest, AnimEnumeratorIsNotStartedUntilTheCallerRunsIt) {
    std::vector<engine::Vec3> vectors;
    engine::Routine r = Animo::AnimEnumerator(
        {0, 0, 0}, {1, 1, 1}, 0.1f, [&](engine::Vec3 v) { vectors.push_back(v); }, Curve::linear);
    Frames(3);
    EXPECT_TRUE(vectors.empty());
    engine::Behaviour& runner = world->RoutineOwner("Runner");
    engine::RoutineHandle h = runner.StartRoutine(std::move(r));
    // Starting the routine runs it up to its first wait, which already includes the setter call
    // with the start value.
    EXPECT_EQ(vectors.size(), 1u);
    Frames(10);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(vectors.back(), (engine::Vec3{1, 1, 1}));
}

TEST_F(AnimoTest, OneRunnerObjectThatOutlivesASceneChange) {
    EXPECT_EQ(world->Find("Animo"), nullptr);
    Animo::Anim(0.0f, 1.0f, 0.5f, Record(), Curve::linear);
    Animo::Anim(
        0.0f, 1.0f, 0.5f, [](float) {}, Curve::linear);
    // The runner is hidden: never found by name, never listed among the roots.
    for (engine::SceneObject* root : world->RootObjects()) EXPECT_NE(root->name(), "Animo");
    engine::SceneObject& runner = world->OwnerObject("Animo");
    EXPECT_TRUE(runner.persistent());
    // Two tweens were started above, yet they share one component.
    EXPECT_EQ(runner.GetComponents<Animo>().size(), 1u);
    Frames(5);
    // The tween is 5 of its 30 frames in. If the runner went away with the scene, the last value
    // would stay near 1/6.
    world->UnloadScene();
    Frames(30);
    EXPECT_EQ(values.back(), 1.0f);
}

}  // namespace
}  // namespace korvel::test
