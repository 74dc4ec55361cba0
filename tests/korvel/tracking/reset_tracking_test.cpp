// ResetTracking: the data-set switch by path fragment (every match, substring, case-sensitive,
// the tracker restarted also with nothing to track) and the full reset with its settle second.
#include "korvel/tracking/reset_tracking.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/log.h"
#include "tests/korvel/tracking/tracking_fixture.h"

namespace korvel {
namespace {

namespace ar = platform::ar;
namespace fs = std::filesystem;

// Loads four data sets for each test, activates the last one with the tracker running, and checks
// which sets are active after a switch or a full reset. SwitchTargetByName is called on the
// component itself, while TrackingReset and FullReset are static and need a recorded instance.
// Both switch tests read the result without a step; the full-reset tests step the world to times
// measured from t0. The extra merlot set lives in a temporary folder that exists from suite setup
// to suite teardown.
class ResetTrackingTest : public testing::TrackingTest {
  protected:
    static void SetUpTestSuite() {
        // A second data set whose path contains "merlot": a copy of the full merlot set.
        copy_ = fs::temp_directory_path() / ("korvel-reset-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left; fs::copy throws when a
        // target file already exists.
        fs::remove_all(copy_);
        fs::create_directories(copy_);
        for (const std::string& root : ar::ArEngine::DataSetRoots()) {
            const fs::path source = fs::path(root) / "merlot-full";
            // Only a root that holds the set's dataset.json counts, and the break keeps the first
            // one, since a second copy onto the same files would throw.
            if (!fs::exists(source / "dataset.json")) continue;
            // Without the recursive option only the files directly in the folder are copied, not
            // its subfolders.
            fs::copy(source, copy_ / "merlot-mini");
            break;
        }
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        fs::remove_all(copy_, ec);
    }
    void SetUp() override {
        MakeArCamera();
        reset = world.CreateObject("ResetTracking")->AddComponent<ResetTracking>();
        StartEngine();
        Load("Korvel-AR");
        Load("merlot-full");
        Load((copy_ / "merlot-mini").string());
        Load("chardonnay-full");
        // Index 3 is chardonnay-full, the last set loaded. No fragment in the switch cases matches
        // it, so every case must also deactivate it.
        ar::ArEngine::Tracker().ActivateDataSet(ar::ArEngine::Tracker().GetDataSets()[3]);
        ASSERT_TRUE(ar::ArEngine::Tracker().Start());
    }
    // Shared by the whole suite. The derived parameterized suite inherits setup and teardown, so
    // it makes and removes the same folder in its own turn.
    static inline fs::path copy_;
    ResetTracking* reset = nullptr;
};

struct SwitchCase {
    const char* name;
    const char* fragment;
    std::vector<std::string> active;  // manifest names, in the tracker's order
};

class SwitchTargetByNameTest : public ResetTrackingTest,
                               public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTargetByNameTest, ActivatesEveryDataSetWhosePathContainsTheFragment) {
    engine::ScopedLogCapture log;
    reset->SwitchTargetByName(GetParam().fragment);
    EXPECT_EQ(ActiveNames(), GetParam().active);
    // One line is logged per match: two for "merlot", none for "Merlot".
    EXPECT_EQ(log.Count(engine::LogType::Info, "<color=red> Found IT </color>"),
              GetParam().active.size());
    // The tracker runs again, with or without data sets to track.
    EXPECT_TRUE(ar::ArEngine::Tracker().IsActive());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwitchTargetByNameTest,
    ::testing::Values(
        SwitchCase{"SubstringMatchesFullAndCopy", "merlot", {"merlot-full", "merlot-mini"}},
        SwitchCase{"OnlyTheCopy", "merlot-mini", {"merlot-mini"}},
        SwitchCase{"GeneralSet", "Korvel-AR", {"Korvel-AR"}},
        SwitchCase{"CaseSensitive", "Merlot", {}},
        SwitchCase{"NoMatchLeavesNothingActive", "riesling", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResetTrackingTest, TrackingResetSwitchesAtOnceThroughTheInstance) {
    world.Step();  // the instance is recorded before the first frame
    ASSERT_EQ(ResetTracking::instance(), reset);
    ResetTracking::TrackingReset("chardonnay");
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"chardonnay-full"});
}

TEST_F(ResetTrackingTest, FullResetSwitchesAfterTheDelayAndSettlesForASecond) {
    const double t0 = world.time().time;
    ResetTracking::FullReset(0.5f);
    // The delay of 0.5 is bracketed by 0.45 and 0.55, and the settle second that ends near 1.5 by
    // 1.45 and 1.55.
    StepUntil(t0 + 0.45);
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"chardonnay-full"});
    // The flag covers the settle second only; a reset still waiting out its delay does not count
    // as running.
    EXPECT_FALSE(reset->fullResetRunningNow());
    StepUntil(t0 + 0.55);
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"Korvel-AR"});
    EXPECT_TRUE(reset->fullResetRunningNow());
    StepUntil(t0 + 1.45);
    EXPECT_TRUE(reset->fullResetRunningNow());
    StepUntil(t0 + 1.55);
    EXPECT_FALSE(reset->fullResetRunningNow());
}

TEST_F(ResetTrackingTest, FullResetDuringAnotherSettleSkipsItsSwitch) {
    const double t0 = world.time().time;
    ResetTracking::FullReset(0.0f);
    world.Step();
    ASSERT_TRUE(reset->fullResetRunningNow());
    // Moves away from the general set during the settle, so that a switch by the second reset
    // would show.
    reset->SwitchTargetByName("merlot-mini");
    // This delay ends near t0 + 0.3, well inside the first settle, which lasts until about t0 +
    // 1.0.
    ResetTracking::FullReset(0.3f);
    StepUntil(t0 + 0.5);
    // The second reset found the first one settling: no switch back to the general set.
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"merlot-mini"});
    // A settle started by the second reset would last until about 1.3, so a cleared flag at 1.1
    // shows that it began none.
    StepUntil(t0 + 1.1);
    EXPECT_FALSE(reset->fullResetRunningNow());
    StepUntil(t0 + 1.5);
    EXPECT_FALSE(reset->fullResetRunningNow());
    EXPECT_EQ(ActiveNames(), std::vector<std::string>{"merlot-mini"});
}

TEST_F(ResetTrackingTest, StaticCallsWithoutAnInstanceAreLogged) {
    engine::World fresh;
    engine::ScopedLogCapture log;
    ResetTracking::FullReset(0.1f);
    ResetTracking::TrackingReset("merlot");
    // Both calls log before they return, FullReset too, although its delay has not passed.
    EXPECT_EQ(log.Count(engine::LogType::Error, "no ResetTracking in the scene"), 2u);
}

}  // namespace
}  // namespace korvel
