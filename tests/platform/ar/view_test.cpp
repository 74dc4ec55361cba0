// Strong views of a flat label: at a steep slant, found by a second look on a squeezed frame; and
// rolling fast in the image plane, followed with its corners in place.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/evaluation.h"
#include "platform/ar/vision/tracker.h"
#include "tests/platform/ar/ar_test_data.h"

namespace platform::ar {
namespace {

constexpr double kRadiansPerDegree = CV_PI / 180.0;

// Turned by `yaw` about the label's upright axis, then rolled by `roll` in the image plane.
CvPose TurnedAndRolled(double yaw, double roll, double distance) {
    const cv::Matx33d ry(std::cos(yaw * kRadiansPerDegree), 0, std::sin(yaw * kRadiansPerDegree), 0,
                         1, 0, -std::sin(yaw * kRadiansPerDegree), 0,
                         std::cos(yaw * kRadiansPerDegree));
    const cv::Matx33d rz(std::cos(roll * kRadiansPerDegree), -std::sin(roll * kRadiansPerDegree), 0,
                         std::sin(roll * kRadiansPerDegree), std::cos(roll * kRadiansPerDegree), 0,
                         0, 0, 1);
    CvPose pose;
    pose.rotation = rz * ry;
    pose.translation = {0, 0, distance};
    return pose;
}

class StrongViews : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testing::TempDir;
        targets_ = testing::LoadTargets(
            testing::MakeWineDataSet(*dir_, "views", {"merlot", "chardonnay"}));
        label_ = cv::imread(targets_.art[0].imagePath, cv::IMREAD_COLOR);
    }
    static void TearDownTestSuite() { delete dir_; }

    // The first label under a pose over a textured frame (a little noise of its own per frame).
    static cv::Mat Render(const CvPose& pose, int index, Corners& truth) {
        cv::Mat frame(480, 640, CV_8UC3);
        cv::RNG rng(5);
        rng.fill(frame, cv::RNG::UNIFORM, 60, 200);
        cv::GaussianBlur(frame, frame, cv::Size(0, 0), 3);
        truth = ProjectCorners(targets_.models[0]->geometry, pose, kLens);
        const std::vector<cv::Point2f> src{{0, 0},
                                           {float(label_.cols), 0},
                                           {float(label_.cols), float(label_.rows)},
                                           {0, float(label_.rows)}};
        cv::warpPerspective(label_, frame, cv::getPerspectiveTransform(src.data(), truth.data()),
                            frame.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
        cv::Mat noise(frame.size(), CV_16SC3);
        cv::RNG(100 + index).fill(noise, cv::RNG::NORMAL, 0, 2.0);
        cv::add(frame, noise, frame, cv::noArray(), CV_8UC3);
        return frame;
    }

    static inline const Intrinsics kLens = Intrinsics::FromFieldOfView(640, 480, 60);
    static inline testing::TempDir* dir_ = nullptr;
    static inline testing::LoadedTargets targets_;
    static inline cv::Mat label_;
};

// A label turned 65 degrees away, near: too foreshortened for the frame's features to match
// the label's; the look on the frame squeezed to half its height finds it, and the track then
// holds it.
TEST_F(StrongViews, ALabelAtASteepSlantIsFoundBySqueezingTheFrame) {
    Corners truth;
    const cv::Mat first = ToGrey(Render(TurnedAndRolled(65, 0, 0.12), 0, truth));
    Detector detector;
    detector.SetTargets(targets_.models);
    EXPECT_TRUE(detector.Detect(first, kLens).empty());
    for (const bool slantedLooks : {false, true}) {
        TrackerSettings settings;
        settings.slantedLooks = slantedLooks;
        Tracker tracker(settings);
        tracker.SetTargets(targets_.models);
        int firstFound = -1, good = 0;
        for (int i = 0; i < 10; ++i) {
            const auto& r = tracker.Process(Render(TurnedAndRolled(65, 0, 0.12), i, truth), kLens);
            if (IsFound(r[0].status) && firstFound < 0) firstFound = i;
            good += IsFound(r[0].status) && MeanCornerError(r[0].corners, truth) <= 5.0;
            EXPECT_FALSE(IsFound(r[1].status));
        }
        if (slantedLooks) {
            EXPECT_EQ(firstFound, 0);
            EXPECT_EQ(good, 10);
        } else {
            EXPECT_NE(firstFound, 0);
            EXPECT_LT(good, 10);
        }
    }
}

// A label rolling 9 degrees a frame, face on: once the turn is steady the flow starts from the
// previous image turned as the last frames foretell, so the points stay on the label and so do
// the corners.
TEST_F(StrongViews, AFastRollKeepsItsPointsAndCorners) {
    // The flow alone: held to its picture, the label's corners stay under 1 px either way.
    TrackerSettings flowOnly;
    flowOnly.anchor = flowOnly.heldSkipsRefresh = flowOnly.anchorDetections = false;
    Tracker tracker(flowOnly);
    tracker.SetTargets(targets_.models);
    double worst = 0;
    int fewest = 1000;
    for (int i = 0; i < 40; ++i) {
        Corners truth;
        const auto& r = tracker.Process(Render(TurnedAndRolled(0, 9.0 * i, 0.18), i, truth), kLens);
        ASSERT_TRUE(IsFound(r[0].status)) << "frame " << i;
        worst = std::max(worst, MeanCornerError(r[0].corners, truth));
        if (i > 0) fewest = std::min(fewest, r[0].points);
    }
    // (Flow from the unturned image: up to 3.1 px, and down to 48 points.)
    EXPECT_LT(worst, 2.5);
    EXPECT_GE(fewest, 60);
}

}  // namespace
}  // namespace platform::ar
