// Curve values at and between keys for each interpolation mode.
#include "engine/anim/curve.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// One table row: a curve built from `keys` and read at `time` must give `expected`. googletest
// puts `name` into the test's name, so it has to be unique and free of spaces.
struct CurveCase {
    const char* name;
    std::vector<Keyframe> keys;
    float time;
    float expected;
};

class CurveValues : public ::testing::TestWithParam<CurveCase> {};

TEST_P(CurveValues, EvaluatesAtTime) {
    const auto& c = GetParam();
    EXPECT_NEAR(AnimationCurve(c.keys).Evaluate(c.time), c.expected, 1e-5f);
}

// Rises 5 per unit of time, so time 0.5 gives 2.5.
const std::vector<Keyframe> kLinear{{0, 0, KeyMode::Linear}, {2, 10, KeyMode::Linear}};
const std::vector<Keyframe> kConstant{{0, 1, KeyMode::Constant}, {1, 5, KeyMode::Constant}};
const std::vector<Keyframe> kSmooth{{0, 0, KeyMode::Smooth}, {1, 1, KeyMode::Smooth}};
// Three smooth keys: the middle tangent is (4 - 0) / (2 - 0) = 2.
const std::vector<Keyframe> kSmooth3{
    {0, 0, KeyMode::Smooth}, {1, 2, KeyMode::Smooth}, {2, 4, KeyMode::Smooth}};
// The key that opens a segment sets its mode: time 0.5 still gives 0, and time 2 gives 4 + (0 - 4)
// * (2 - 1) / (3 - 1) = 2.
const std::vector<Keyframe> kMixed{{0, 0, KeyMode::Constant}, {1, 4, KeyMode::Linear}, {3, 0}};

// The kSmooth3 row lies in the segment from 2 to 4, with tangent 2 at its start and 0 at its end.
// At s = 0.5 the Hermite sum is 0.5 * 2 + 0.125 * 2 + 0.5 * 4 = 3.25.
INSTANTIATE_TEST_SUITE_P(
    Modes, CurveValues,
    ::testing::Values(CurveCase{"LinearAtFirstKey", kLinear, 0.0f, 0.0f},
                      CurveCase{"LinearMidway", kLinear, 0.5f, 2.5f},
                      CurveCase{"LinearAtLastKey", kLinear, 2.0f, 10.0f},
                      CurveCase{"BeforeFirstKeyHoldsFirst", kLinear, -1.0f, 0.0f},
                      CurveCase{"AfterLastKeyHoldsLast", kLinear, 5.0f, 10.0f},
                      CurveCase{"ConstantHoldsUntilNextKey", kConstant, 0.999f, 1.0f},
                      CurveCase{"ConstantTakesNextKeyAtItsTime", kConstant, 1.0f, 5.0f},
                      CurveCase{"SmoothEasesAtQuarter", kSmooth, 0.25f, 0.15625f},  // 3s^2 - 2s^3
                      CurveCase{"SmoothMidway", kSmooth, 0.5f, 0.5f},
                      CurveCase{"SmoothUsesNeighbourSlopeAndFlatEnd", kSmooth3, 1.5f, 3.25f},
                      CurveCase{"SegmentModeComesFromItsFirstKey", kMixed, 0.5f, 0.0f},
                      CurveCase{"SecondSegmentLinear", kMixed, 2.0f, 2.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Curve, SingleKeyIsConstantAndEmptyIsZero) {
    // Time 10 is far past the only key, whose value is held.
    EXPECT_FLOAT_EQ(AnimationCurve({{0.5f, 3.0f}}).Evaluate(10.0f), 3.0f);
    EXPECT_FLOAT_EQ(AnimationCurve().Evaluate(1.0f), 0.0f);
}

}  // namespace
}  // namespace engine
