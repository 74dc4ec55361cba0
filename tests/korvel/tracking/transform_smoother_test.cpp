// The pose filter step by step (a table of named cases checked to 1e-5), and the anchor holding
// still while its label is lost.
#include "korvel/tracking/transform_smoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace korvel {
namespace {

using engine::Quat;
using engine::Vec3;

constexpr float kTol = 1e-5f;

void ExpectVec(Vec3 got, Vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, kTol) << what;
    EXPECT_NEAR(got.y, want.y, kTol) << what;
    EXPECT_NEAR(got.z, want.z, kTol) << what;
}
void ExpectQuat(Quat got, Quat want, const std::string& what) {
    EXPECT_TRUE(engine::Approximately(got, want, 1e-3f)) << what;
}

struct Step {
    Point raw;
    Vec3 position;  // expected output position
    Quat rotation;  // expected output rotation
};

struct FilterCase {
    const char* name;
    TRANSFORM_SMOOTH_PARAMETERS params;
    std::vector<Step> steps;
    bool jitterLogged;  // "<color=yellow>Smoothing</color>" logged on the last step
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    *os << c.name;
}

// Correction 1 and smoothing 0 keep the trend out of the filtered pose of the third step, so the
// blends below are the jitter filter alone; prediction 0 leaves the output at the filtered pose.
const TRANSFORM_SMOOTH_PARAMETERS kPlain{0.0f, 1.0f, 0.0f, 0.3f, 10.0f};
const Quat kTurn = Quat::Euler(0, 40, 0), kTurn2 = Quat::Euler(0, 20, 10);

std::vector<FilterCase> Cases() {
    return {
        {"FirstStepIsRaw",
         {0.6f, 0.6f, 0.25f, 0.3f, 0.1f},
         {{Point({1, 2, 3}, kTurn), {1, 2, 3}, kTurn}},
         false},
        {"SecondStepIsMean",
         {0.6f, 0.6f, 0.0f, 0.3f, 10.0f},
         {{Point({1, 0, 0}, kTurn), {1, 0, 0}, kTurn},
          {Point({3, 0, 0}, kTurn2),
           {2, 0, 0},
           engine::Slerp(Quat::Identity(), kTurn2 * kTurn, 0.5f)}},
         false},
        // Steps 1 and 2 at 0 settle F0 = 0 and a zero trend; then a raw position 0.2 away.
        {"JitterBlendAtTwoThirds",
         kPlain,
         {{Point({0, 0, 0}, Quat::Identity()), {0, 0, 0}, Quat::Identity()},
          {Point({0, 0, 0}, Quat::Identity()), {0, 0, 0}, Quat::Identity()},
          {Point({0.2f, 0, 0}, Quat::Identity()), {0.2f * 2 / 3, 0, 0}, Quat::Identity()}},
         true},
        {"JitterBlendAtTheRadius",
         kPlain,
         {{Point({0, 0, 0}, Quat::Identity()), {0, 0, 0}, Quat::Identity()},
          {Point({0, 0, 0}, Quat::Identity()), {0, 0, 0}, Quat::Identity()},
          {Point({0, 0.3f, 0}, Quat::Identity()), {0, 0.3f, 0}, Quat::Identity()}},
         true},
        {"BeyondTheRadiusTakesRaw",
         kPlain,
         {{Point({0, 0, 0}, Quat::Identity()), {0, 0, 0}, Quat::Identity()},
          {Point({0, 0, 0}, Quat::Identity()), {0, 0, 0}, Quat::Identity()},
          {Point({0, 0, 0.5f}, kTurn), {0, 0, 0.5f}, kTurn}},
         false},
    };
}

class FilterTable : public ::testing::TestWithParam<FilterCase> {
  protected:
    engine::World world;
};

TEST_P(FilterTable, Steps) {
    const FilterCase& c = GetParam();
    auto* smoother = world.CreateObject("Label")->AddComponent<TransformSmoother>();
    smoother->Reset(c.params.fSmoothing, c.params.fCorrection, c.params.fPrediction,
                    c.params.fJitterRadius, c.params.fMaxDeviationRadius);
    engine::ScopedLogCapture log;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        if (i + 1 == c.steps.size()) log.sink().Clear();
        const Point out =
            smoother->UpdatePoint(Point(), c.steps[i].raw, smoother->SmoothingParameters());
        ExpectVec(out.Position, c.steps[i].position,
                  std::string(c.name) + " step " + std::to_string(i));
        ExpectQuat(out.Rotation, c.steps[i].rotation,
                   std::string(c.name) + " step " + std::to_string(i));
    }
    EXPECT_EQ(log.Contains(TransformSmoother::kJitterLog), c.jitterLogged);
}

INSTANTIATE_TEST_SUITE_P(Smoothing, FilterTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A prediction 0.15 from the raw position (cap 0.1) lands at 2/3 prediction + 1/3 raw, 0.1 from
// the raw position. Two steps at 0 leave F0 = 0 and no trend; a raw 0.3 (at the jitter radius:
// J = raw) with correction 1 gives F = 0.3, T = 0.3 and, with prediction 0.5, P = 0.45.
TEST(FilterCap, PredictionBeyondTheCapIsPulledToTwoThirds) {
    engine::World world;
    auto* smoother = world.CreateObject("Label")->AddComponent<TransformSmoother>();
    smoother->Reset(0.0f, 1.0f, 0.5f, 0.3f, 0.1f);
    const auto p = smoother->SmoothingParameters();
    smoother->UpdatePoint(Point(), Point({0, 0, 0}, Quat::Identity()), p);
    smoother->UpdatePoint(Point(), Point({0, 0, 0}, Quat::Identity()), p);
    const Point capped = smoother->UpdatePoint(Point(), Point({0.3f, 0, 0}, Quat::Identity()), p);
    ExpectVec(capped.Position, {0.45f * 2 / 3 + 0.3f / 3, 0, 0}, "capped");
    EXPECT_NEAR((capped.Position - Vec3{0.3f, 0, 0}).length(), 0.1f, kTol);
    EXPECT_NEAR(smoother->fDiff, 0.15f, kTol);
    ASSERT_NE(smoother->history(), nullptr);
    EXPECT_EQ(smoother->history()->FrameCount, 2);
    ExpectVec(smoother->history()->FilteredPoint.Position, {0.3f, 0, 0},
              "filtered before prediction");
}

TEST(FilterReset, JitterRadiusAtLeastTheMinimum) {
    engine::World world;
    auto* smoother = world.CreateObject("Label")->AddComponent<TransformSmoother>();
    smoother->Reset(0.5f, 0.5f, 0.5f, 0.0f, 0.1f);
    EXPECT_FLOAT_EQ(smoother->SmoothingParameters().fJitterRadius,
                    TransformSmoother::kMinJitterRadius);
    ASSERT_NE(smoother->history(), nullptr);
    EXPECT_EQ(smoother->history()->FrameCount, 0);
}

TEST(SimplePath, AnchorHoldsWhileLost) {
    engine::World world;
    auto* label = world.CreateObject("Label");
    auto* smoother = label->AddComponent<TransformSmoother>();
    auto* anchor = world.CreateObject("Smoothed_Label");
    anchor->transform().SetPosition({1, 2, 3});
    smoother->smoothedObject = anchor;
    world.Step();  // Start: tracking Lost, SmoothedObject set
    ASSERT_EQ(smoother->tracking, TrackingConditions::Lost);
    for (int i = 0; i < 5; ++i) {
        label->transform().SetPosition({float(i), 0, 0});
        label->transform().SetRotation(Quat::Euler(0, float(i * 5), 0));
        smoother->OnTrackablesUpdated();
        ExpectVec(anchor->transform().position(), {1, 2, 3}, "anchor");
        ExpectVec(smoother->_lastPos, {float(i), 0, 0}, "last position follows the target");
    }
    EXPECT_TRUE(smoother->skippedInitial);
    // Found snaps the anchor to the target, and the filter's first step writes the raw pose.
    smoother->OnTracking(TrackingConditions::Found, "Label");
    ExpectVec(anchor->transform().position(), {4, 0, 0}, "snapped");
}

}  // namespace
}  // namespace korvel
