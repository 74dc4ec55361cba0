// The flow pyramid with derivatives made on demand gives the optical flow exactly what OpenCV's
// own pyramid gives it: equal derivatives wherever they are covered, and equal flow.
#include "platform/ar/vision/flow_pyramid.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

namespace platform::ar {
namespace {

// Builds the same image pair into OpenCV's own optical flow pyramid and into FlowPyramid, then
// requires exact equality. Build prepares the levels and Cover must follow it, naming the points
// whose surrounding derivatives will be read. Covered derivative patches are compared first, then
// the flow computed from each pair of pyramids. Fixed random seeds make each run see the same
// pictures and points.
const cv::Size kWindow(17, 17);

cv::Mat Texture(cv::Size size, int seed) {
    cv::Mat noise(size, CV_8U);
    cv::RNG rng(seed);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::Mat smooth;
    cv::GaussianBlur(noise, smooth, cv::Size(5, 5), 1.5);
    return smooth;
}

// Points spread over `area`, as on a label filling part of the frame.
std::vector<cv::Point2f> Points(const cv::Rect2f& area, int seed, int count) {
    // The two corners of the area come first, so its extremes are tested whatever the random draw;
    // the result holds count + 2 points.
    cv::RNG rng(seed);
    std::vector<cv::Point2f> p{area.tl(), area.br()};
    for (int i = 0; i < count; ++i)
        p.emplace_back(rng.uniform(area.x, area.x + area.width),
                       rng.uniform(area.y, area.y + area.height));
    return p;
}

TEST(FlowPyramidTest, CoveredDerivativesAndTheFlowEqualOpenCvs) {
    struct Case {
        const char* name;
        cv::Size size;
        int levels;
        cv::Rect2f points;
    };
    // The far corner case ends at (640.9, 478.9), which truncates to the last pixel of a 641x479
    // image. In the last case the sizes halve as 90x70, 45x35, 23x18, 12x9; OpenCV stops before a
    // level no larger than the window, leaving three levels although more were asked for.
    const Case cases[] = {{"in the middle", {640, 480}, 3, {250, 180, 140, 120}},
                          {"in a corner", {640, 480}, 3, {0, 0, 40, 30}},
                          {"in the far corner, odd sizes", {641, 479}, 3, {600, 440, 40.9f, 38.9f}},
                          {"along an edge", {640, 480}, 3, {0, 200, 639, 10}},
                          {"too small for every level", {90, 70}, 3, {10, 10, 30, 30}}};
    for (const auto& c : cases) {
        const cv::Mat first = Texture(c.size, 1);
        cv::Mat second;  // the first moved by a few pixels
        // The matrix maps first to second: (320, 240) lands at about (324.9, 235.3).
        cv::warpAffine(first, second, cv::Matx23d(1, 0.01, 2.5, -0.01, 1, -1.5), c.size,
                       cv::INTER_LINEAR, cv::BORDER_REFLECT_101);
        std::vector<cv::Mat> reference[2];
        FlowPyramid ours[2];
        for (int i = 0; i < 2; ++i) {
            cv::buildOpticalFlowPyramid(i ? second : first, reference[i], kWindow, c.levels);
            ours[i].Build(i ? second : first, kWindow, c.levels);
        }
        ASSERT_EQ(ours[0].levels().size(), reference[0].size()) << c.name;

        // Covered in two steps, the second overlapping the first on one side.
        const auto points = Points(c.points, 2, 40);
        const std::vector<cv::Point2f> some(points.begin(), points.begin() + 10);
        ours[0].Cover(some);
        ours[0].Cover(points);
        // Images and derivatives alternate in the pyramid, so odd entries are derivatives and l /
        // 2 is the level.
        for (std::size_t l = 1; l < reference[0].size(); l += 2) {
            const cv::Mat& theirs = reference[0][l];
            const cv::Mat& mine = ours[0].levels()[l];
            ASSERT_EQ(mine.size(), theirs.size()) << c.name;
            const float scale = 1.0f / float(1 << (l / 2));
            for (const auto& p : points) {
                // The 17-pixel window plus one pixel on each side makes 19. For x = 640 the
                // columns 631 to 649 are clipped to 631 to 640.
                const cv::Rect window(int(p.x * scale) - 9, int(p.y * scale) - 9, 19, 19);
                const cv::Rect in = window & cv::Rect(0, 0, mine.cols, mine.rows);
                cv::Mat a = mine(in), b = theirs(in);
                EXPECT_EQ(cv::norm(a.reshape(1), b.reshape(1), cv::NORM_INF), 0.0)
                    << c.name << " level " << l / 2 << " at " << p;
            }
        }

        const cv::TermCriteria criteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03);
        std::vector<cv::Point2f> mineNext, theirNext;
        std::vector<unsigned char> mineStatus, theirStatus;
        cv::calcOpticalFlowPyrLK(reference[0], reference[1], points, theirNext, theirStatus,
                                 cv::noArray(), kWindow, c.levels, criteria);
        // Only the first pyramid was covered, because the flow takes derivatives from the previous
        // image alone.
        cv::calcOpticalFlowPyrLK(ours[0].levels(), ours[1].levels(), points, mineNext, mineStatus,
                                 cv::noArray(), kWindow, c.levels, criteria);
        EXPECT_EQ(mineStatus, theirStatus) << c.name;
        ASSERT_EQ(mineNext.size(), theirNext.size()) << c.name;
        for (std::size_t i = 0; i < mineNext.size(); ++i)
            EXPECT_EQ(mineNext[i], theirNext[i]) << c.name << " point " << i;
    }
}

}  // namespace
}  // namespace platform::ar
