// Flat targets without a measured lens: the focal length recovered from homographies of known
// lenses and poses, the estimate a tracker reaches on a sequence when told the wrong lens (and its
// corners still right), views that say little about it left out, a re-detection that explains
// the followed points worse (or extrapolates the outline from part of the label) is not taken
// unless the picture agrees with it clearly better, a
// partly covered label is still found, the picture check of a placement, and the ratio test of a
// single target.
#include "platform/ar/vision/planar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>
#include <string>

#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/evaluation.h"
#include "platform/ar/vision/matcher.h"
#include "platform/ar/vision/synthetic.h"
#include "platform/ar/vision/tracker.h"
#include "tests/platform/ar/ar_test_data.h"

namespace platform::ar {
namespace {

constexpr double kDeg = CV_PI / 180.0;

CvPose Turned(double yaw, double pitch, double distance) {
    const cv::Matx33d ry(std::cos(yaw * kDeg), 0, std::sin(yaw * kDeg), 0, 1, 0,
                         -std::sin(yaw * kDeg), 0, std::cos(yaw * kDeg));
    const cv::Matx33d rx(1, 0, 0, 0, std::cos(pitch * kDeg), -std::sin(pitch * kDeg), 0,
                         std::sin(pitch * kDeg), std::cos(pitch * kDeg));
    CvPose pose;
    pose.rotation = ry * rx;
    pose.translation = {0.02, -0.01, distance};
    return pose;
}

double Fov(double focal, int width) {
    return 2 * std::atan(0.5 * width / focal) / kDeg;
}

TEST(FocalTest, RecoveredFromTheHomographyOfASlantedTarget) {
    for (const double fov : {35.0, 60.0, 90.0}) {
        const Intrinsics k = Intrinsics::FromFieldOfView(640, 480, fov);
        const auto e =
            FocalFromHomography(HomographyOfPose(Turned(35, 15, 0.5), k), k.cx, k.cy, k.width);
        ASSERT_TRUE(e) << fov;
        EXPECT_NEAR(e->focal / k.fx, 1.0, 1e-6) << fov;
        EXPECT_GT(e->weight, 0.1);
    }
    // Face on, the homography says nothing about the lens.
    const Intrinsics k = Intrinsics::FromFieldOfView(640, 480, 60);
    const auto e = FocalFromHomography(HomographyOfPose(Turned(0, 0, 0.5), k), k.cx, k.cy, k.width);
    EXPECT_TRUE(!e || e->weight < 1e-6);
}

TEST(FocalTest, EstimatorSettlesFromNoisyHomographiesAndKeepsACalibration) {
    const Intrinsics truth = Intrinsics::FromFieldOfView(640, 480, 40);
    Intrinsics assumed = Intrinsics::FromFieldOfView(640, 480, 60);
    FocalEstimator estimator;
    EXPECT_EQ(estimator.Apply(assumed).fx, assumed.fx);  // nothing seen yet
    cv::RNG rng(3);
    // Two swings of the camera: only the views at a clear slant count.
    for (int i = 0; i < 40; ++i) {
        // Noisy views: the corners of each homography off by about half a pixel.
        const cv::Matx33d h =
            HomographyOfPose(Turned(30 * std::sin(i * 0.5), 20 * std::cos(i * 0.3), 0.6), truth);
        std::vector<cv::Point2f> model{
            {-0.05f, -0.04f}, {0.05f, -0.04f}, {0.05f, 0.04f}, {-0.05f, 0.04f}},
            image;
        for (const auto& p : model) {
            const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1);
            image.emplace_back(float(q[0] / q[2] + rng.gaussian(0.5)),
                               float(q[1] / q[2] + rng.gaussian(0.5)));
        }
        estimator.Add(cv::Matx33d(cv::getPerspectiveTransform(model, image)), assumed);
    }
    ASSERT_TRUE(estimator.Ready());
    EXPECT_NEAR(Fov(estimator.Apply(assumed).fx, 640), 40.0, 2.0);
    assumed.calibrated = true;
    EXPECT_EQ(estimator.Apply(assumed).fx, assumed.fx);
}

// The same corner noise on views near face on (a label held square to a 90-degree camera) and a
// few wild views among good ones: no estimate from the first, the good one from the second.
TEST(FocalTest, EstimatorIgnoresViewsNearFaceOnAndOutlyingViews) {
    const Intrinsics truth = Intrinsics::FromFieldOfView(640, 480, 90);
    const Intrinsics assumed = Intrinsics::FromFieldOfView(640, 480, 60);
    const auto noisy = [&](const cv::Matx33d& h, cv::RNG& rng, double sigma) {
        std::vector<cv::Point2f> model{
            {-0.05f, -0.04f}, {0.05f, -0.04f}, {0.05f, 0.04f}, {-0.05f, 0.04f}},
            image;
        for (const auto& p : model) {
            const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1);
            image.emplace_back(float(q[0] / q[2] + rng.gaussian(sigma)),
                               float(q[1] / q[2] + rng.gaussian(sigma)));
        }
        return cv::Matx33d(cv::getPerspectiveTransform(model, image));
    };
    cv::RNG rng(11);
    FocalEstimator faceOn;
    for (int i = 0; i < 60; ++i)
        faceOn.Add(noisy(HomographyOfPose(Turned(10 * std::sin(i * 0.1), 0, 0.4), truth), rng, 0.5),
                   assumed);
    EXPECT_FALSE(faceOn.Ready()) << Fov(faceOn.Focal(), 640);
    EXPECT_EQ(faceOn.Apply(assumed).fx, assumed.fx);

    FocalEstimator mixed;
    for (int i = 0; i < 20; ++i) {
        const cv::Matx33d h = HomographyOfPose(Turned(40 + 5 * std::sin(i * 0.7), 10, 0.5), truth);
        // Every fourth view wildly off (a few points slipped).
        mixed.Add(noisy(h, rng, i % 4 == 3 ? 8.0 : 0.3), assumed);
    }
    ASSERT_TRUE(mixed.Ready());
    EXPECT_NEAR(Fov(mixed.Focal(), 640), 90.0, 4.0);
}

class PlanarTracking : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testing::TempDir;
        flat_ =
            testing::LoadTargets(testing::MakeWineDataSet(*dir_, "flat", {"merlot", "chardonnay"}));
        single_ = testing::LoadTargets(testing::MakeWineDataSet(*dir_, "single", {"merlot"}));
    }
    static void TearDownTestSuite() { delete dir_; }
    static inline testing::TempDir* dir_ = nullptr;
    static inline testing::LoadedTargets flat_, single_;
};

TEST_F(PlanarTracking, WrongLensGivenCornersStayRightAndTheLensIsFound) {
    // The renderer's lens is 60 degrees; the tracker is told 90, as a guess.
    std::string error;
    auto source = MakeCameraSource("synthetic:turn/merlot-full", flat_.art, error);
    ASSERT_TRUE(source && source->Open(error)) << error;
    const Intrinsics guess = Intrinsics::FromFieldOfView(640, 480, 90);
    Tracker tracker;
    tracker.SetTargets(flat_.models);
    Evaluator evaluator;
    Frame frame;
    while (source->Read(frame))
        evaluator.Add(frame, tracker.Process(frame.image, guess), tracker.stats());
    const Evaluation& e = evaluator.Finish();
    EXPECT_GE(e.SuccessRate(), 0.95) << e.successes << "/" << e.eligible;
    EXPECT_LT(e.MeanError(), 3.0);
    EXPECT_NEAR(Fov(tracker.intrinsics().fx, tracker.intrinsics().width), 60.0, 5.0);
}

TEST(RedetectionTest, WorseOnTheFollowedPointsIsTakenOnlyWhenThePictureAgreesClearlyBetter) {
    const TrackerSettings settings;
    std::vector<cv::Point2f> tracked, byTrack, near, far;
    for (int i = 0; i < 40; ++i) {
        const cv::Point2f p(float(10 * (i % 8)), float(12 * (i / 8)));
        tracked.push_back(p);
        byTrack.push_back(p + cv::Point2f(0.5f, -0.4f));
        near.push_back(p + cv::Point2f(1.5f, 0.5f));
        far.push_back(p + cv::Point2f(20.f, 14.f));
    }
    struct Case {
        const char* name;
        const std::vector<cv::Point2f>* candidate;
        double outlineShift;  // negative: the candidate's matches span the label
        double trackScore, candidateScore;
        bool taken;
    };
    const Case cases[] = {
        {"about as good", &near, -1, 0.8, 0.79, true},
        // Near the followed points, but the picture agrees with it less (a small label's corners).
        {"near, picture worse", &near, -1, 0.8, 0.6, false},
        {"far off (a blurred frame)", &far, -1, 0.8, 0.4, false},
        {"far off, not clearly better", &far, -1, 0.8, 0.82, false},
        {"the followed points drifted", &far, -1, 0.5, 0.85, true},
        // Matches on part of the label (the rest covered): its outline is extrapolated.
        {"partial, outline in place", &near, 2.0, 0.8, 0.79, true},
        {"partial, outline moved", &near, 12.0, 0.8, 0.79, false},
        {"partial, outline moved, picture clearly better", &near, 12.0, 0.6, 0.8, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TakeRedetection(tracked, byTrack, *c.candidate, c.outlineShift, c.trackScore,
                                  c.candidateScore, settings),
                  c.taken)
            << c.name;
}

// The merlot label under a known homography into a textured frame, its left part painted over.
cv::Mat CoveredFrame(const cv::Mat& label, double cover, Corners& truth) {
    cv::Mat frame(480, 640, CV_8UC3);
    cv::RNG rng(5);
    rng.fill(frame, cv::RNG::UNIFORM, 60, 200);
    cv::GaussianBlur(frame, frame, cv::Size(0, 0), 3);
    const std::vector<cv::Point2f> src{{0, 0},
                                       {float(label.cols), 0},
                                       {float(label.cols), float(label.rows)},
                                       {0, float(label.rows)}};
    const std::vector<cv::Point2f> dst{{170, 90}, {470, 110}, {455, 400}, {180, 380}};
    cv::warpPerspective(label, frame, cv::getPerspectiveTransform(src, dst), frame.size(),
                        cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    for (int i = 0; i < 4; ++i) truth[i] = dst[i];
    const auto lerp = [](cv::Point2f a, cv::Point2f b, double t) { return a + (b - a) * float(t); };
    const std::vector<cv::Point> hand{cv::Point(lerp(dst[0], dst[1], -0.2) + cv::Point2f(0, -20)),
                                      cv::Point(lerp(dst[0], dst[1], cover) + cv::Point2f(0, -20)),
                                      cv::Point(lerp(dst[3], dst[2], cover) + cv::Point2f(0, 20)),
                                      cv::Point(lerp(dst[3], dst[2], -0.2) + cv::Point2f(0, 20))};
    cv::fillConvexPoly(frame, hand, cv::Scalar(120, 150, 205), cv::LINE_AA);
    return frame;
}

TEST_F(PlanarTracking, PartlyCoveredLabelIsFoundWithItsOutline) {
    const cv::Mat label = cv::imread(single_.art[0].imagePath, cv::IMREAD_COLOR);
    ASSERT_FALSE(label.empty());
    for (const double cover : {0.0, 0.45}) {
        Corners truth;
        const cv::Mat frame = CoveredFrame(label, cover, truth);
        Detector detector;
        detector.SetTargets(single_.models);
        const auto found =
            detector.Detect(ToGrey(frame), Intrinsics::FromFieldOfView(640, 480, 60));
        ASSERT_EQ(found.size(), 1u) << cover;
        EXPECT_TRUE(found[0].planar);
        EXPECT_LT(MeanCornerError(found[0].corners, truth), 4.0) << cover;
    }
}

// The picture check under a placement: high where the label is, low a little beside it, judged
// only on what is inside the frame, and the same for a pose under a lens as for its homography.
TEST_F(PlanarTracking, PictureScoreFollowsThePlacementAndIgnoresWhatIsOutsideTheFrame) {
    const cv::Mat label = cv::imread(single_.art[0].imagePath, cv::IMREAD_COLOR);
    ASSERT_FALSE(label.empty());
    Corners truth;
    const cv::Mat frame = ToGrey(CoveredFrame(label, 0.0, truth));
    Detector detector;
    detector.SetTargets(single_.models);
    const auto& g = single_.models[0]->geometry;
    std::vector<cv::Point2f> model;
    for (const auto& c : g.ModelCorners()) model.emplace_back(float(c.x), float(c.y));
    const auto placed = [&](cv::Point2f shift) {
        std::vector<cv::Point2f> at(truth.begin(), truth.end());
        for (auto& p : at) p += shift;
        return cv::Matx33d(cv::getPerspectiveTransform(model, at));
    };
    // The frame moved 300 px left: more than half the label leaves it.
    cv::Mat moved;
    cv::warpAffine(frame, moved, cv::Matx23d(1, 0, -300, 0, 1, 0), frame.size());
    const Intrinsics k = Intrinsics::FromFieldOfView(640, 480, 60);
    struct Case {
        const char* name;
        const cv::Mat* image;
        cv::Point2f shift;
        double low, high;
    };
    const Case cases[] = {{"in place", &frame, {0, 0}, 0.8, 1.0},
                          {"40 px beside", &frame, {40, 0}, -1.0, 0.4},
                          {"half out of the frame", &moved, {-300, 0}, 0.8, 1.0}};
    for (const auto& c : cases) {
        const cv::Matx33d h = placed(c.shift);
        const double score = detector.PictureScore(*c.image, k, 0, CvPose{}, &h);
        EXPECT_GE(score, c.low) << c.name;
        EXPECT_LE(score, c.high) << c.name;
        // A pose near it, placed by the pose and the lens or by the homography they make.
        const auto pose = PoseFromHomography(h, g, k);
        ASSERT_TRUE(pose) << c.name;
        const cv::Matx33d byPose = HomographyOfPose(*pose, k);
        EXPECT_NEAR(detector.PictureScore(*c.image, k, 0, *pose),
                    detector.PictureScore(*c.image, k, 0, *pose, &byPose), 0.02)
            << c.name;
    }
}

TEST(MatcherTest, KeepsTheNextNearestRowsInOrder) {
    cv::Mat train(5, 32, CV_8U, cv::Scalar(0)), query(1, 32, CV_8U, cv::Scalar(0));
    // Row r differs from the query in r * 3 bits, except row 4, identical.
    for (int r = 0; r < 4; ++r)
        for (int b = 0; b < r * 3; ++b) train.at<unsigned char>(r, b / 8) |= (1 << (b % 8));
    const auto m = MatchNearest(query, train, {0, 0, 0, 1, 0});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].distance, 0);
    EXPECT_EQ(m[0].otherDistance, 9);  // row 3, the only row of target 1
    EXPECT_EQ(m[0].nextDistances[0], 0);
    EXPECT_EQ(m[0].nextDistances[1], 3);
    EXPECT_EQ(m[0].nextDistances[2], 6);
    EXPECT_EQ(m[0].nextRows[1], 1);
}

// The vector paths (popcnt, NEON) against OpenCV's own Hamming norm, up to the largest distance
// (every bit different, past what one byte-wise sum holds).
TEST(MatcherTest, NearestDistancesAgreeWithOpenCv) {
    cv::Mat train(64, 32, CV_8U), query(16, 32, CV_8U);
    cv::RNG rng(7);
    rng.fill(train, cv::RNG::UNIFORM, 0, 256);
    rng.fill(query, cv::RNG::UNIFORM, 0, 256);
    const auto m = MatchNearest(query, train, std::vector<int>(64, 0));
    ASSERT_EQ(m.size(), 16u);
    for (int i = 0; i < query.rows; ++i) {
        int best = 257;
        for (int r = 0; r < train.rows; ++r)
            best = std::min(best, int(cv::norm(query.row(i), train.row(r), cv::NORM_HAMMING)));
        EXPECT_EQ(m[i].distance, best) << "query " << i;
    }
    const cv::Mat zeros(1, 32, CV_8U, cv::Scalar(0)), ones(1, 32, CV_8U, cv::Scalar(255));
    EXPECT_EQ(MatchNearest(zeros, ones, {0})[0].distance, 256);
}

// Every kernel gives the same nearest rows, other-target distance and next rows, ties
// included (first row wins), over train sizes around the eight-row blocks and with one or
// several targets.
TEST(MatcherTest, KernelsAgree) {
    enum Layout {
        kRandom,
        kRepeats,     // rows copied from others: equal distances
        kNearCopies,  // queries a few bits from train rows: small distances, near ties
        kViews,       // targets in runs of rows, each place seen in four near-equal views (as
                      // a data set stores a label): the nearest rows all of one target
    };
    struct Case {
        const char* name;
        int rows, targets;
        Layout layout;
    };
    const Case cases[] = {{"one row", 1, 1, kRandom},           {"seven rows", 7, 2, kRandom},
                          {"eight rows", 8, 3, kRandom},        {"nine rows", 9, 1, kRandom},
                          {"one target", 1051, 1, kRepeats},    {"eight targets", 700, 8, kRepeats},
                          {"near copies", 203, 4, kNearCopies}, {"views", 803, 3, kViews}};
    for (const auto& c : cases) {
        cv::RNG rng(c.rows);
        cv::Mat train(c.rows, 32, CV_8U), query(40, 32, CV_8U);
        rng.fill(train, cv::RNG::UNIFORM, 0, 256);
        rng.fill(query, cv::RNG::UNIFORM, 0, 256);
        std::vector<int> rowTarget(c.rows);
        for (int r = 0; r < c.rows; ++r)
            rowTarget[r] = c.layout == kViews ? r * c.targets / c.rows : r % c.targets;
        if (c.layout == kRepeats)
            for (int r = 16; r < c.rows; r += 5) train.row(r - 9).copyTo(train.row(r));
        if (c.layout == kViews)
            for (int r = 0; r < c.rows; ++r)
                if (r % 4) {
                    train.row(r - r % 4).copyTo(train.row(r));
                    train.at<unsigned char>(r, r % 32) ^= (1 << (r % 8));
                }
        if (c.layout == kNearCopies || c.layout == kViews)
            for (int i = 0; i < query.rows; ++i) {
                train.row((i * 37) % c.rows).copyTo(query.row(i));
                query.at<unsigned char>(i, (i + 5) % 32) ^= (3 << (i % 7));
            }
        const auto fast = MatchNearest(query, train, rowTarget, MatchKernel::Fastest);
        const auto rows = MatchNearest(query, train, rowTarget, MatchKernel::RowByRow);
        const auto plain = MatchNearest(query, train, rowTarget, MatchKernel::Portable);
        ASSERT_EQ(fast.size(), plain.size()) << c.name;
        for (std::size_t i = 0; i < plain.size(); ++i)
            for (const auto* m : {&fast[i], &rows[i]}) {
                EXPECT_EQ(m->train, plain[i].train) << c.name << " query " << i;
                EXPECT_EQ(m->distance, plain[i].distance) << c.name << " query " << i;
                EXPECT_EQ(m->otherDistance, plain[i].otherDistance) << c.name << " query " << i;
                EXPECT_EQ(m->nextRows, plain[i].nextRows) << c.name << " query " << i;
                EXPECT_EQ(m->nextDistances, plain[i].nextDistances) << c.name << " query " << i;
            }
    }
}

}  // namespace
}  // namespace platform::ar
