// The per-label video model on the real AR engine: shown under its label at the set pose while
// the label is found and allowed, hidden when the label is lost, and of two helpers only the one
// enabled last may show (each makes its own label the only allowed one).
#include "korvel/experience/video_helper.h"

#include <gtest/gtest.h>

#include <vector>

#include "korvel/tracking/trackable_utils.h"
#include "tests/korvel/tracking/tracking_fixture.h"

namespace korvel {
namespace {

namespace ar = platform::ar;

class VideoHelperTest : public testing::TrackingTest {
  protected:
    VideoHelper* MakeHelper(const char* name, ar::ImageTargetBehaviour* label) {
        auto* object = world.CreateObject(name);
        object->SetActive(false);
        world.CreateObject("Model", &object->transform());
        auto* h = object->AddComponent<VideoHelper>();
        h->trackable = label;
        h->scale = {2, 2, 2};
        h->verticalOrientation = {90, 0, 0};
        h->verticalPosition = {0, 0.5f, 0};
        h->onShow.AddListener([this](bool shown) { shows.push_back(shown); });
        return h;
    }
    void Start(const char* source) {
        MakeArCamera();
        auto* object = world.CreateObject("Label");
        label = object->AddComponent<ar::ImageTargetBehaviour>();
        label->targetName = "merlot-full";
        other = world.CreateObject("Other")->AddComponent<ar::ImageTargetBehaviour>();
        other->targetName = "chardonnay-full";
        StartEngine();
        ar::ArEngine::Tracker().ActivateDataSet(Load("merlot-full"));
        ar::ArEngine::Tracker().Start();
        arCamera->cameraSource = source;
        arCamera->SetEnabled(true);
    }
    ar::ImageTargetBehaviour* label = nullptr;
    ar::ImageTargetBehaviour* other = nullptr;
    std::vector<bool> shows;
};

TEST_F(VideoHelperTest, ShownUnderTheTrackedLabelAndHiddenWhenLost) {
    Start("synthetic:bottle-shake/merlot-full");
    VideoHelper* h = MakeHelper("Video", label);
    h->sceneObject().SetActive(true);
    EXPECT_EQ(TrackableUtils::TrackableNames(), std::vector<std::string>{"merlot-full"});
    EXPECT_FALSE(h->modelRoot()->activeSelf());
    for (int i = 0; i < 30 && !h->Showing; ++i) world.Step();
    ASSERT_TRUE(h->Tracking);
    ASSERT_TRUE(h->Showing);
    EXPECT_TRUE(h->modelRoot()->activeSelf());
    EXPECT_EQ(h->transform().parent(), &label->transform());
    EXPECT_EQ(h->transform().localPosition(), (engine::Vec3{0, 0.5f, 0}));
    const float labelScale = label->transform().localScale().x;
    EXPECT_NEAR(h->transform().localScale().x, 2 / labelScale, 1e-4f);
    EXPECT_NEAR(h->transform().lossyScale().x, 2, 1e-3f);
    // The sequence ends: the label is lost and the model hides.
    for (int i = 0; i < 70 && h->Showing; ++i) world.Step();
    EXPECT_FALSE(h->Tracking);
    EXPECT_FALSE(h->Showing);
    EXPECT_FALSE(h->modelRoot()->activeSelf());
    EXPECT_EQ(shows, (std::vector<bool>{true, false}));
}

TEST_F(VideoHelperTest, OnlyTheHelperEnabledLastMayShow) {
    Start("synthetic:bottle-shake/merlot-full");
    VideoHelper* first = MakeHelper("First", label);
    VideoHelper* second = MakeHelper("Second", other);
    first->sceneObject().SetActive(true);
    second->sceneObject().SetActive(true);
    EXPECT_EQ(TrackableUtils::TrackableNames(), std::vector<std::string>{"chardonnay-full"});
    for (int i = 0; i < 30; ++i) world.Step();
    EXPECT_TRUE(ar::IsFound(label->status()));
    EXPECT_FALSE(first->Showing);
    EXPECT_FALSE(second->Showing);
}

}  // namespace
}  // namespace korvel
