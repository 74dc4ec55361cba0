// Holding a flat target to its picture: a homography a few pixels off is pulled back onto the
// label as the frame shows it (face on, turned, far, partly covered, a large frame aligned coarse
// to fine), and nothing is claimed where the label is not.
#include "platform/ar/vision/anchor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "platform/ar/vision/planar.h"
#include "tools/labels/label_art.h"

namespace platform::ar {
namespace {

constexpr double kAnchorDeg = CV_PI / 180.0;

// A smooth random texture: what lies around and over the label.
cv::Mat Clutter(cv::Size size, int seed) {
    cv::RNG rng(seed);
    cv::Mat small(size.height / 8 + 1, size.width / 8 + 1, CV_8U), out;
    rng.fill(small, cv::RNG::UNIFORM, 0, 256);
    cv::resize(small, out, size, 0, 0, cv::INTER_CUBIC);
    cv::GaussianBlur(out, out, cv::Size(5, 5), 1.5);
    return out;
}

CvPose LabelView(double yawDeg, double rollDeg, double distance) {
    const double y = yawDeg * kAnchorDeg, r = rollDeg * kAnchorDeg;
    const cv::Matx33d ry(std::cos(y), 0, std::sin(y), 0, 1, 0, -std::sin(y), 0, std::cos(y));
    const cv::Matx33d rz(std::cos(r), -std::sin(r), 0, std::sin(r), std::cos(r), 0, 0, 0, 1);
    CvPose pose;
    pose.rotation = ry * rz;
    pose.translation = {0.005, -0.004, distance};
    return pose;
}

struct Scene {
    cv::Mat picture, frame;
    TargetGeometry geometry;
    cv::Matx33d truth;  // model plane -> frame pixels
};

// The label drawn into clutter by the homography of `pose`; `cover` of the label's width hidden
// from the left by other clutter (a hand).
Scene RenderLabel(cv::Size size, const CvPose& pose, double cover) {
    Scene s;
    const auto* wine = tools::labels::FindWine("merlot");
    s.picture = tools::labels::FullLabel(*wine);
    cv::Mat grey;
    cv::cvtColor(s.picture, grey, cv::COLOR_BGR2GRAY);
    s.geometry = TargetGeometry::Plane(0.08, 0.08 * grey.rows / grey.cols);
    const auto k = Intrinsics::FromFieldOfView(size.width, size.height, 60);
    s.truth = HomographyOfPose(pose, k);
    // Picture pixels (centres at (i + 1/2) / cols of the width) -> model plane -> frame.
    const cv::Matx33d fromPicture(
        s.geometry.width / grey.cols, 0, s.geometry.width * (0.5 / grey.cols - 0.5), 0,
        s.geometry.height / grey.rows, s.geometry.height * (0.5 / grey.rows - 0.5), 0, 0, 1);
    s.frame = Clutter(size, 7);
    cv::warpPerspective(grey, s.frame, cv::Mat(s.truth * fromPicture), size, cv::INTER_LINEAR,
                        cv::BORDER_TRANSPARENT);
    if (cover > 0) {
        const Corners c = MapCorners(s.truth, s.geometry);
        const cv::Point2f tl = c[0], bl = c[3];
        const cv::Point2f tr = c[0] + float(cover) * (c[1] - c[0]);
        const cv::Point2f br = c[3] + float(cover) * (c[2] - c[3]);
        const std::vector<cv::Point> hand{tl, tr, br, bl};
        cv::Mat mask = cv::Mat::zeros(size, CV_8U);
        cv::fillConvexPoly(mask, hand, cv::Scalar(255));
        Clutter(size, 11).copyTo(s.frame, mask);
    }
    return s;
}

// The truth with its corners moved by `pixels` in varied directions.
cv::Matx33d Off(const Scene& s, double pixels) {
    const Corners c = MapCorners(s.truth, s.geometry);
    const auto m = s.geometry.ModelCorners();
    const cv::Point2f dir[4] = {{0.8f, -0.6f}, {-0.6f, -0.8f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    std::vector<cv::Point2f> from, to;
    for (int i = 0; i < 4; ++i) {
        from.emplace_back(float(m[i].x), float(m[i].y));
        to.push_back(c[i] + float(pixels) * dir[i]);
    }
    return cv::Matx33d(cv::getPerspectiveTransform(from, to));
}

std::vector<AnchorImage> CoarseToFine(const cv::Mat& frame) {
    std::vector<AnchorImage> images;
    if (frame.cols > 800) {
        const double s = 800.0 / frame.cols;
        cv::Mat work;
        cv::resize(frame, work, cv::Size(), s, s, cv::INTER_LINEAR);
        images.push_back({work, s, 0.5 * s - 0.5});
    } else {
        cv::Mat half;
        cv::pyrDown(frame, half);
        images.push_back({half, 0.5, 0.0});
    }
    images.push_back({frame, 1.0, 0.0});
    return images;
}

struct Case {
    const char* name;
    cv::Size size;
    double yaw, roll, distance, cover, off;
};

TEST(AnchorTest, AHomographyAFewPixelsOffIsPulledOntoTheLabel) {
    const Case cases[] = {
        {"face on", {640, 480}, 0, 0, 0.15, 0, 4},
        {"turned and rolled", {640, 480}, 50, 20, 0.15, 0, 4},
        {"far: a coarse level of the picture", {640, 480}, 10, 0, 0.4, 0, 2.5},
        {"two fifths under a hand", {640, 480}, 20, 0, 0.15, 0.4, 4},
        {"large frame, coarse to fine", {1280, 720}, 30, -10, 0.15, 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Scene s = RenderLabel(c.size, LabelView(c.yaw, c.roll, c.distance), c.cover);
        const Anchor anchor(s.picture, s.geometry);
        ASSERT_FALSE(anchor.empty());
        const cv::Matx33d start = Off(s, c.off);
        const Corners truth = MapCorners(s.truth, s.geometry);
        ASSERT_GT(MeanCornerError(MapCorners(start, s.geometry), truth), 0.8 * c.off);
        const auto fit = anchor.Refine(CoarseToFine(s.frame), start);
        ASSERT_TRUE(fit.has_value());
        EXPECT_LT(MeanCornerError(MapCorners(fit->homography, s.geometry), truth), 0.5);
        EXPECT_LT(fit->error, 0.5);
    }
}

TEST(AnchorTest, NothingIsClaimedWithoutTheLabelOrItsPicture) {
    const Scene s = RenderLabel({640, 480}, LabelView(0, 0, 0.15), 0);
    const Anchor anchor(s.picture, s.geometry);
    // Clutter where the label would be.
    EXPECT_FALSE(anchor.Refine(CoarseToFine(Clutter({640, 480}, 3)), Off(s, 3)).has_value());
    // A label wrapped on a bottle, or no picture: never refines.
    const Anchor band(s.picture, TargetGeometry::Band(0.08, 0.06, 0.04, 0.04));
    const Anchor none(cv::Mat(), s.geometry);
    EXPECT_TRUE(band.empty());
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none.Refine(CoarseToFine(s.frame), s.truth).has_value());
}

}  // namespace
}  // namespace platform::ar
