// Detection and tracking on short synthetic sequences with ground truth: corner error within a
// generous bound, labels found soon after entering the view, nothing reported on frames without
// labels, no label taken for another, status sequences for a label entering, held, covered,
// leaving and coming back.
#include <gtest/gtest.h>

#include "platform/ar/vision/evaluation.h"
#include "platform/ar/vision/synthetic.h"
#include "platform/ar/vision/tracker.h"
#include "tests/platform/ar/ar_test_data.h"

namespace platform::ar {
namespace {

class TrackingTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testing::TempDir;
        flat_ = testing::LoadTargets(
            testing::MakeWineDataSet(*dir_, "flat", {"merlot", "chardonnay", "pinot-noir"}));
        bottle_ = testing::LoadTargets(
            testing::MakeWineDataSet(*dir_, "bottle", {"merlot", "petite-sirah"}, true));
    }
    static void TearDownTestSuite() { delete dir_; }

    // Runs a synthetic sequence through a fresh tracker; returns the evaluation and the status
    // of `watch` per frame (and the count of re-detections in a followed label's region).
    static Evaluation Run(const std::string& name, const testing::LoadedTargets& set,
                          std::vector<TargetStatus>* statuses = nullptr,
                          const std::string& watch = "", const TrackerSettings& settings = {},
                          int* regions = nullptr) {
        std::string error;
        auto source = MakeCameraSource("synthetic:" + name, set.art, error);
        EXPECT_TRUE(source) << error;
        if (!source || !source->Open(error)) return {};
        Tracker tracker(settings);
        tracker.SetTargets(set.models);
        Evaluator evaluator;
        Frame frame;
        while (source->Read(frame)) {
            const auto& results = tracker.Process(frame.image, source->intrinsics());
            evaluator.Add(frame, results, tracker.stats());
            if (regions) *regions += tracker.stats().regions;
            if (statuses)
                for (const auto& r : results)
                    if (r.name == watch) statuses->push_back(r.status);
        }
        return evaluator.Finish();
    }

    static inline testing::TempDir* dir_ = nullptr;
    static inline testing::LoadedTargets flat_, bottle_;
};

struct SequenceCase {
    const char* name;
    const char* sequence;
    bool bottle;
};

class Sequences : public TrackingTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(Sequences, CornersWithinBoundAndNoWrongLabel) {
    const auto& c = GetParam();
    ASSERT_FALSE(flat_.models.empty());
    ASSERT_FALSE(bottle_.models.empty());
    const Evaluation e = Run(c.sequence, c.bottle ? bottle_ : flat_);
    ASSERT_GT(e.frames, 0);
    EXPECT_GT(e.eligible + int(e.errors.size()), 0);
    EXPECT_GE(e.SuccessRate(), 0.9) << e.successes << "/" << e.eligible;
    EXPECT_LT(e.MeanError(), 4.0);
    EXPECT_EQ(e.wrongTarget, 0);
    EXPECT_EQ(e.falsePositiveFrames, 0);
    EXPECT_EQ(e.missedEntries, 0);
    EXPECT_LE(e.MaxEntryDelay(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Synthetic, Sequences,
    ::testing::Values(SequenceCase{"Approach", "approach/merlot-full", false},
                      SequenceCase{"Tilt", "tilt/chardonnay-full", false},
                      SequenceCase{"Cover", "cover/pinot-noir-full", false},
                      SequenceCase{"BottleTurn", "bottle-turn/petite-sirah-full", true},
                      SequenceCase{"Pair", "pair/merlot-full+chardonnay-full", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A shaking hand wears the followed points out within a few frames; the ones added in their place
// must land on the label where they are (else the corners drift), with no re-detection to help.
TEST_F(TrackingTest, PointsLostToShakeAreReplacedWhereTheyLieOnTheLabel) {
    std::string error;
    auto source = MakeCameraSource("synthetic:shake/merlot-full", flat_.art, error);
    ASSERT_TRUE(source && source->Open(error)) << error;
    TrackerSettings settings;
    settings.firstRefresh = settings.refreshInterval = 1000;
    Tracker tracker(settings);
    tracker.SetTargets(flat_.models);
    Evaluator evaluator;
    Frame frame;
    int tracked = 0, points = 0;
    while (source->Read(frame)) {
        const auto& results = tracker.Process(frame.image, source->intrinsics());
        evaluator.Add(frame, results, tracker.stats());
        for (const auto& r : results)
            if (r.name == "merlot-full" && r.status == TargetStatus::Tracked) {
                ++tracked;
                points += r.points;
            }
    }
    const Evaluation& e = evaluator.Finish();
    ASSERT_GT(tracked, e.frames / 2);
    EXPECT_GE(points, 0.6 * settings.maxTrackPoints * tracked);
    EXPECT_GE(e.SuccessRate(), 0.95) << e.successes << "/" << e.eligible;
    EXPECT_LT(e.MeanError(), 3.0);
}

// The cheaper following of a shaking hand: the flow starts from where the points are when the
// motion goes back and forth, and fast motion is looked at again only when the fit loses points.
// A shaking hand then needs fewer re-detections, and steady motion (a turn, an approach) is still
// predicted and followed as closely.
TEST_F(TrackingTest, AShakingHandIsFollowedWithFewerReDetectionsWhenOnlySteadyMotionIsPredicted) {
    TrackerSettings cheap;
    cheap.steadyPrediction = true;
    cheap.fastKeptShare = 0.95;
    for (const char* sequence : {"shake/merlot-full", "turn/chardonnay-full",
                                 "approach/merlot-full", "tilt/chardonnay-full"}) {
        int regions = 0, cheapRegions = 0;
        const Evaluation plain = Run(sequence, flat_, nullptr, "", {}, &regions);
        const Evaluation e = Run(sequence, flat_, nullptr, "", cheap, &cheapRegions);
        ASSERT_GT(e.eligible, 0) << sequence;
        EXPECT_GE(e.SuccessRate(), 0.95) << sequence << ": " << e.successes << "/" << e.eligible;
        EXPECT_LT(e.MeanError(), plain.MeanError() + 0.5) << sequence;
        EXPECT_EQ(e.wrongTarget, 0) << sequence;
        if (std::string(sequence).rfind("shake/", 0) == 0) {
            EXPECT_LT(cheapRegions, regions) << sequence;
        }
    }
}

TEST_F(TrackingTest, NothingIsReportedWithoutLabels) {
    const Evaluation e = Run("empty", flat_);
    EXPECT_EQ(e.emptyFrames, e.frames);
    EXPECT_EQ(e.framesFound, 0);
}

// Entering: detected, then tracked; held; leaving: no pose; coming back: detected again.
TEST_F(TrackingTest, StatusesOfALabelLeavingAndComingBack) {
    std::vector<TargetStatus> s;
    const Evaluation e = Run("leave/merlot-full", flat_, &s, "merlot-full");
    ASSERT_EQ(int(s.size()), e.frames);
    EXPECT_EQ(s.front(), TargetStatus::Detected);
    EXPECT_EQ(s[1], TargetStatus::Tracked);
    // Compress runs of the same status.
    std::vector<TargetStatus> runs;
    for (auto st : s)
        if (runs.empty() || runs.back() != st) runs.push_back(st);
    const std::vector<TargetStatus> expected{TargetStatus::Detected, TargetStatus::Tracked,
                                             TargetStatus::NoPose, TargetStatus::Detected,
                                             TargetStatus::Tracked};
    EXPECT_EQ(runs, expected);
    // The label is out of view in the middle of the sequence.
    EXPECT_EQ(s[s.size() / 2 - 4], TargetStatus::NoPose);
    EXPECT_EQ(s.back(), TargetStatus::Tracked);
}

// A label that is not in the active set is never reported, even when a known one is on screen.
TEST_F(TrackingTest, OnlyActiveTargetsAreReported) {
    testing::LoadedTargets onlyChardonnay;
    for (std::size_t i = 0; i < flat_.models.size(); ++i)
        if (flat_.models[i]->name == "chardonnay-full")
            onlyChardonnay.models.push_back(flat_.models[i]);
    onlyChardonnay.art = flat_.art;
    std::string error;
    auto source = MakeCameraSource("synthetic:shake/merlot-full", flat_.art, error);
    ASSERT_TRUE(source && source->Open(error)) << error;
    Tracker tracker;
    tracker.SetTargets(onlyChardonnay.models);
    Frame frame;
    for (int i = 0; i < 30 && source->Read(frame); ++i)
        for (const auto& r : tracker.Process(frame.image, source->intrinsics()))
            EXPECT_EQ(r.status, TargetStatus::NoPose) << frame.index;
}

// While one label is followed, the others are looked for over the whole frame: one made active
// beside it, on either side, is found within two detection rounds, and the followed one is kept.
TEST_F(TrackingTest, ALabelMadeActiveBesideAFollowedOneIsFoundOnEitherSide) {
    struct Case {
        const char* followed;
        const char* added;
    };
    for (const Case c : {Case{"merlot-full", "chardonnay-full"},  // added on the right
                         Case{"chardonnay-full", "merlot-full"}}) {
        SCOPED_TRACE(c.added);
        // The followed label first, the added one second.
        std::vector<std::shared_ptr<const TargetModel>> first, both;
        for (const char* name : {c.followed, c.added})
            for (const auto& m : flat_.models)
                if (m->name == name) both.push_back(m);
        ASSERT_EQ(both.size(), 2u);
        first = {both[0]};
        std::string error;
        auto source =
            MakeCameraSource("synthetic:pair/merlot-full+chardonnay-full", flat_.art, error);
        ASSERT_TRUE(source && source->Open(error)) << error;
        TrackerSettings settings;
        Tracker tracker(settings);
        tracker.SetTargets(first);
        Frame frame;
        for (int i = 0; i < 2 && source->Read(frame); ++i)
            tracker.Process(frame.image, source->intrinsics());
        ASSERT_EQ(tracker.results()[0].status, TargetStatus::Tracked);
        tracker.SetTargets(both);
        int foundAfter = -1;
        for (int i = 0; i < 2 * settings.detectInterval + 1 && source->Read(frame); ++i) {
            const auto& r = tracker.Process(frame.image, source->intrinsics());
            EXPECT_EQ(r[0].status, TargetStatus::Tracked) << frame.index;
            if (IsFound(r[1].status)) {
                foundAfter = i;
                break;
            }
        }
        EXPECT_GE(foundAfter, 0);
    }
}

// A flat label held to its own picture neither drifts nor needs the regular re-detections that
// otherwise mend the drift; without a readable picture it is followed as before.
TEST_F(TrackingTest, AFlatLabelHeldToItsPictureIsCloserWithFewerReDetections) {
    TrackerSettings unheld;
    unheld.anchor = false;
    auto hidden = flat_;
    for (auto& m : hidden.models) {
        auto copy = std::make_shared<TargetModel>(*m);
        copy->imagePath = dir_->path().string() + "/no-such-picture.png";
        m = copy;
    }
    for (const char* sequence : {"approach/merlot-full", "shake/chardonnay-full"}) {
        SCOPED_TRACE(sequence);
        int heldRegions = 0, unheldRegions = 0, hiddenRegions = 0;
        const Evaluation held = Run(sequence, flat_, nullptr, "", {}, &heldRegions);
        const Evaluation before = Run(sequence, flat_, nullptr, "", unheld, &unheldRegions);
        const Evaluation without = Run(sequence, hidden, nullptr, "", {}, &hiddenRegions);
        ASSERT_GT(held.eligible, 0);
        EXPECT_GE(held.SuccessRate(), before.SuccessRate());
        EXPECT_LT(held.MeanError(), 0.7 * before.MeanError());
        EXPECT_LT(heldRegions, unheldRegions);
        EXPECT_EQ(without.successes, before.successes);
        EXPECT_EQ(hiddenRegions, unheldRegions);
    }
}

TEST_F(TrackingTest, EmptyAndResizedImagesResetInsteadOfFailing) {
    Tracker tracker;
    tracker.SetTargets(flat_.models);
    const auto k = Intrinsics::FromFieldOfView(640, 480);
    for (const auto& r : tracker.Process(cv::Mat(), k)) EXPECT_EQ(r.status, TargetStatus::NoPose);
    cv::Mat grey(480, 640, CV_8UC1, cv::Scalar(90));
    for (const auto& r : tracker.Process(grey, k)) EXPECT_EQ(r.status, TargetStatus::NoPose);
    cv::Mat tiny(8, 8, CV_8UC3, cv::Scalar(1, 2, 3));
    for (const auto& r : tracker.Process(tiny, Intrinsics::FromFieldOfView(8, 8)))
        EXPECT_EQ(r.status, TargetStatus::NoPose);
}

}  // namespace
}  // namespace platform::ar
