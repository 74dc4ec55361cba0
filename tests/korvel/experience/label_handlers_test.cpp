// The label handlers on the real AR engine: a small label switches to its full label's data set,
// the full label is found ("Trackable ... found"), losing it arms nothing until the first lost
// report, and after a full label is lost the general data sets come back after 2 s, so a second
// wine can be scanned without a restart. Also the status sorting and the wine table.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "korvel/experience/tracker_helper.h"
#include "korvel/tracking/korvel_tracker_helper.h"
#include "korvel/tracking/reset_tracking.h"
#include "korvel/tracking/trackable_utils.h"
#include "korvel/tracking/tracking_rearm.h"
#include "tests/korvel/tracking/tracking_fixture.h"

namespace korvel {
namespace {

namespace ar = platform::ar;

class LabelHandlersTest : public testing::TrackingTest {
  protected:
    void SetUp() override {
        MakeArCamera();
        world.CreateObject("ResetTracking")->AddComponent<ResetTracking>();
        rearm = world.CreateObject("Rearm")->AddComponent<TrackingRearm>();
        rearm->armOnStart = false;
        for (const char* wine : {"merlot", "chardonnay"}) {
            auto* small = world.CreateObject(std::string("Target_") + wine);
            small->AddComponent<ar::ImageTargetBehaviour>()->targetName = wine;
            small->AddComponent<KorvelTrackerHelper>();
            world.CreateObject("Hint", &small->transform())->SetActive(false);
            auto* full = world.CreateObject(std::string("Target_") + wine + "-full");
            full->AddComponent<ar::ImageTargetBehaviour>()->targetName =
                std::string(wine) + "-full";
            world.CreateObject("Content", &full->transform())->SetActive(false);
            world.CreateObject(TrackerHelper::kDepthMaskName, &full->transform())->SetActive(false);
            helpers.push_back(full->AddComponent<TrackerHelper>());
        }
        StartEngine();
        Load("Korvel-AR");
        Load("merlot-full");
        Load("chardonnay-full");
        ResetTracking::TrackingReset(ResetTracking::kGeneralDataSets);
        arCamera->cameraSource = "synthetic:bottle-pair/merlot+merlot-full";
        arCamera->SetEnabled(true);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Step();
    }
    TrackingRearm* rearm = nullptr;
    std::vector<TrackerHelper*> helpers;
};

TEST_F(LabelHandlersTest, ScanOneWineLoseItAndScanAnother) {
    engine::ScopedLogCapture log;
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Korvel-AR"});
    Steps(40);  // the pair sequence: small label, then its full label
    EXPECT_TRUE(log.Contains("Trackable merlot found"));
    EXPECT_TRUE(log.Contains("Trackable merlot-full found"));
    EXPECT_TRUE(log.Contains("Parent to : Target_merlot-full"));
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"merlot-full"});
    EXPECT_TRUE(helpers[0]->hasStarted());
    // The sequence has ended: the label is lost; 2 s later the general sets are back.
    StepUntil(world.time().time + 1.5);
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"merlot-full"});
    StepUntil(world.time().time + 1.0);
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Korvel-AR"});
    EXPECT_TRUE(log.Contains("back to the general data sets"));

    // A second bottle, without a restart.
    log.sink().Clear();
    arCamera->SetEnabled(false);
    arCamera->cameraSource = "synthetic:bottle-pair/chardonnay+chardonnay-full";
    arCamera->SetEnabled(true);
    Steps(40);
    EXPECT_TRUE(log.Contains("Trackable chardonnay found"));
    EXPECT_TRUE(log.Contains("Trackable chardonnay-full found"));
    EXPECT_TRUE(log.Contains("Parent to : Target_chardonnay-full"));
    EXPECT_FALSE(log.Contains("Trackable merlot-full found"));
}

TEST(TrackerHelperTable, WineTypesAndFullLabelFragments) {
    EXPECT_STREQ(TrackerHelper::WineType("quenrow-red-full"), "Quenrow Red");
    EXPECT_STREQ(TrackerHelper::WineType("pinot-grigio"), "Pinot Grigio");
    EXPECT_STREQ(TrackerHelper::WineType("sauvignon-blanc"), "Sauvignon Blanc");
    EXPECT_EQ(TrackerHelper::WineType("quenrow-red"), nullptr);
    EXPECT_EQ(TrackerHelper::WineType("Merlot-full"), nullptr);  // case-sensitive, whole name
    EXPECT_STREQ(KorvelTrackerHelper::FullLabelFragment("quenrow-red"), "quenrow-red-full");
    EXPECT_EQ(KorvelTrackerHelper::FullLabelFragment("pinot-grigio"), nullptr);
}

TEST(TrackableUtilsTest, ReplacedNotMerged) {
    engine::World world;
    TrackableUtils::SetTrackableNames({"merlot-full"});
    TrackableUtils::SetTrackableNames({"chardonnay-full"});
    EXPECT_FALSE(TrackableUtils::IsAllowed("merlot-full"));
    EXPECT_TRUE(TrackableUtils::IsAllowed("chardonnay-full"));
    TrackableUtils::SetTrackableNames({});
    EXPECT_TRUE(TrackableUtils::TrackableNames().empty());
    EXPECT_FALSE(TrackableUtils::IsAllowed("chardonnay-full"));
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// Status sorting on a handler whose target is not loaded (the engine tells it "no pose" at
// once): that first report only arms it; found reports link the experience each time; a lost
// report logs only when it comes from tracked.
TEST(TrackerHelperStatus, FirstReportArmsThenEveryFoundReportLinks) {
    engine::World world;
    auto* object = world.CreateObject("Target_quenrow-red-full");
    object->AddComponent<platform::ar::ImageTargetBehaviour>()->targetName = "quenrow-red-full";
    auto* content = world.CreateObject("Content", &object->transform());
    content->SetActive(false);
    auto* mask = world.CreateObject(TrackerHelper::kDepthMaskName, &object->transform());
    auto* helper = object->AddComponent<TrackerHelper>();
    engine::ScopedLogCapture log;
    world.Step();
    EXPECT_TRUE(helper->hasStarted());
    EXPECT_FALSE(mask->activeSelf());
    EXPECT_EQ(log.Count(engine::LogType::Info, "lost"), 0u);
    using S = platform::ar::TargetStatus;
    helper->OnTrackableStateChanged(S::NoPose, S::Detected);
    helper->OnTrackableStateChanged(S::Detected, S::Tracked);
    EXPECT_EQ(log.Count(engine::LogType::Info, "Trackable quenrow-red-full found"), 2u);
    EXPECT_EQ(log.Count(engine::LogType::Info, "Parent to : Target_quenrow-red-full"), 2u);
    EXPECT_TRUE(content->activeSelf());
    EXPECT_TRUE(mask->activeSelf());
    helper->OnTrackableStateChanged(S::Limited, S::NoPose);
    EXPECT_EQ(log.Count(engine::LogType::Info, "lost"), 0u);
    EXPECT_FALSE(mask->activeSelf());
    helper->OnTrackableStateChanged(S::Tracked, S::NoPose);
    EXPECT_EQ(log.Count(engine::LogType::Info, "Trackable quenrow-red-full lost"), 1u);
    EXPECT_FALSE(content->activeSelf()) << "the content anchor leaves with the label";
}

// A target without children or "DepthMask": one line each at creation, and found/lost go on.
TEST(TrackerHelperStatus, MissingChildrenLogAndGoOn) {
    engine::World world;
    engine::ScopedLogCapture log;
    auto* object = world.CreateObject("Bare");
    object->AddComponent<platform::ar::ImageTargetBehaviour>()->targetName = "merlot-full";
    auto* helper = object->AddComponent<TrackerHelper>();
    world.Step();
    EXPECT_EQ(log.Count(engine::LogType::Warning, "no content anchor"), 1u);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "\"DepthMask\""), 1u);
    helper->OnTrackableStateChanged(platform::ar::TargetStatus::NoPose,
                                    platform::ar::TargetStatus::Tracked);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "no content anchor; no experience"), 1u);
}

}  // namespace
}  // namespace korvel
