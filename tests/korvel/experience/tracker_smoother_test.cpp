// TrackerSmoother's set-up (one smoother and one "Smoothed_" anchor per active full-label handler,
// the content anchor moved under it) and its Smoothing setting, which every label's filter takes
// as its smoothing: at set-up, and again on the frame after it changes, the history kept.
#include "korvel/experience/tracker_smoother.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "platform/ar/components/image_target.h"

namespace korvel {
namespace {

class TrackerSmootherTest : public ::testing::Test {
  protected:
    engine::SceneObject* Handler(const char* name, bool withContent) {
        auto* object = world.CreateObject(name);
        object->AddComponent<platform::ar::ImageTargetBehaviour>()->targetName = name;
        if (withContent) {
            auto* content = world.CreateObject("Content", &object->transform());
            content->transform().SetPosition({0.5f, 0.25f, 2});
        }
        object->AddComponent<TrackerHelper>();
        return object;
    }
    TrackerSmoother* MakeSmoother(float smoothing) {
        auto* s = world.CreateObject("TrackerSmoother")->AddComponent<TrackerSmoother>();
        s->Smoothing = smoothing;
        return s;
    }
    engine::World world;
};

TEST_F(TrackerSmootherTest, SetUpGivesEachActiveHandlerAnAnchorAndMovesItsContent) {
    engine::SceneObject* a = Handler("Target_merlot-full", true);
    engine::SceneObject* bare = Handler("Target_chardonnay-full", false);
    engine::SceneObject* off = Handler("Target_pinot-noir-full", true);
    off->SetActive(false);
    engine::Transform* content = a->transform().GetChild(0);
    TrackerSmoother* smoother = MakeSmoother(0.3f);
    world.Step();  // set-up
    world.Step();  // the added smoothers' first frame

    ASSERT_EQ(smoother->TrackerHelpers.size(), 2u);  // the inactive handler gets none
    ASSERT_EQ(smoother->smoothers().size(), 2u);
    engine::SceneObject* anchor = world.Find("Smoothed_Target_merlot-full");
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->transform().parent(), nullptr);  // at the scene root
    EXPECT_EQ(content->parent(), &anchor->transform());
    EXPECT_EQ(smoother->TrackerHelpers[0]->child.get(), &content->sceneObject());
    // Moved under the anchor, then put at the world height it had: (0, 0.25, 0).
    EXPECT_NEAR(content->position().x, 0, 1e-6);
    EXPECT_NEAR(content->position().y, 0.25f, 1e-6);
    EXPECT_NEAR(content->position().z, 0, 1e-6);
    TransformSmoother* first = smoother->smoothers()[0].get();
    EXPECT_EQ(first->TrackerName, "Target_merlot-full");
    EXPECT_EQ(first->SmoothedObject.get(), anchor);
    // A handler without children still gets a smoother and an anchor.
    EXPECT_NE(world.Find("Smoothed_Target_chardonnay-full"), nullptr);
    EXPECT_EQ(bare->transform().childCount(), 0);
    EXPECT_EQ(world.Find("Smoothed_Target_pinot-noir-full"), nullptr);
    // The scene's amount is the filters' smoothing from set-up on.
    for (auto& s : smoother->smoothers()) {
        EXPECT_FLOAT_EQ(s->SmoothingAmount, 0.3f);
        EXPECT_FLOAT_EQ(s->SmoothingParameters().fSmoothing, 0.3f);
    }
    EXPECT_FLOAT_EQ(smoother->SmoothingAmount(), 0.3f);
}

TEST_F(TrackerSmootherTest, SmoothingChangedInPlayReachesTheFiltersNextFrameHistoryKept) {
    Handler("Target_merlot-full", true);
    TrackerSmoother* smoother = MakeSmoother(TrackerSmoother::kDefaultSmoothing);
    world.Step();
    TransformSmoother* filter = smoother->smoothers()[0].get();
    EXPECT_FLOAT_EQ(filter->SmoothingParameters().fSmoothing, TrackerSmoother::kDefaultSmoothing);
    const Point raw({0, 0, 1}, engine::Quat::Identity());
    filter->UpdatePoint(raw, raw, filter->SmoothingParameters());
    filter->UpdatePoint(raw, raw, filter->SmoothingParameters());
    ASSERT_EQ(filter->history()->FrameCount, 2);

    smoother->Smoothing = 0.5f;
    EXPECT_FLOAT_EQ(filter->SmoothingAmount, TrackerSmoother::kDefaultSmoothing);
    world.Step();
    EXPECT_FLOAT_EQ(filter->SmoothingAmount, 0.5f);
    EXPECT_FLOAT_EQ(filter->SmoothingParameters().fSmoothing, 0.5f);
    EXPECT_EQ(filter->history()->FrameCount, 2);  // not restarted
    // The other four parameters keep the filter's own values.
    EXPECT_FLOAT_EQ(filter->SmoothingParameters().fCorrection, 0.6f);
    EXPECT_FLOAT_EQ(filter->SmoothingParameters().fJitterRadius, 0.3f);
}

// 1 or more would stop the filter following the label, below 0 or NaN is no amount: the amount
// is copied, the filters keep their smoothing, and one warning says so per change.
TEST_F(TrackerSmootherTest, AmountOutsideTheRangeIsRefusedByTheFiltersWithOneWarning) {
    Handler("Target_merlot-full", true);
    TrackerSmoother* smoother = MakeSmoother(0.4f);
    world.Step();
    TransformSmoother* filter = smoother->smoothers()[0].get();
    struct Case {
        const char* name;
        float amount;
    };
    for (const Case& c : {Case{"one", 1.0f}, Case{"above one", 1.5f}, Case{"negative", -0.1f},
                          Case{"NaN", std::nanf("")}}) {
        engine::ScopedLogCapture log;
        smoother->Smoothing = c.amount;
        world.Step();
        world.Step();
        EXPECT_EQ(log.Count(engine::LogType::Warning, "outside 0 to below 1"), 1u) << c.name;
        EXPECT_FLOAT_EQ(filter->SmoothingParameters().fSmoothing, 0.4f) << c.name;
        if (!std::isnan(c.amount)) {
            EXPECT_FLOAT_EQ(filter->SmoothingAmount, c.amount) << c.name;
        }
    }
    smoother->Smoothing = 0.0f;  // no smoothing is a usable amount
    world.Step();
    EXPECT_FLOAT_EQ(filter->SmoothingParameters().fSmoothing, 0.0f);
}

}  // namespace
}  // namespace korvel
