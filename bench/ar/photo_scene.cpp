/*
 * Renders repeatable test frames with known answers. A path from PhotoPaths turns a frame index
 * into a PhotoShot, PoseOf turns the shot into a 3D pose, and Render projects the target through
 * that pose and fills in the truth from the same projection, so picture and truth agree. Render
 * paints back to front: surroundings, target, occluder, then blur and noise over everything. It
 * changes no member, so frames can be drawn in any order once the constructor has prepared the
 * images.
 */
#include "bench/ar/photo_scene.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace bench::ar {
namespace {

using namespace platform::ar;

constexpr double kDeg = CV_PI / 180.0;
constexpr double kTargetWidth = 0.2;  // metres; only ratios matter

// The weights 0.6 and 0.4 keep the sum within -1 to 1, so a caller's factor is the largest swing.
// Each c shifts the phases, which lets one frame index drive several motions that don't move in
// step.
double Wobble(int i, int c) {
    return std::sin(i * 0.9 + c * 1.7) * 0.6 + std::sin(i * 2.3 + c * 0.4) * 0.4;
}
// Progress from 0 on the first frame to 1 on the last; a path of one frame or none gets 0 instead
// of a division by zero.
double T(int i, int n) {
    return n > 1 ? double(i) / (n - 1) : 0.0;
}

// Applied right to left: roll turns the target in its own plane, then pitch tilts it, then yaw
// swings it. Changing the order changes every pose that combines angles.
cv::Matx33d Rotation(double yaw, double pitch, double roll) {
    const double cy = std::cos(yaw * kDeg), sy = std::sin(yaw * kDeg);
    const double cp = std::cos(pitch * kDeg), sp = std::sin(pitch * kDeg);
    const double cr = std::cos(roll * kDeg), sr = std::sin(roll * kDeg);
    const cv::Matx33d ry(cy, 0, sy, 0, 1, 0, -sy, 0, cy);
    const cv::Matx33d rx(1, 0, 0, 0, cp, -sp, 0, sp, cp);
    const cv::Matx33d rz(cr, -sr, 0, sr, cr, 0, 0, 0, 1);
    return ry * rx * rz;
}

}  // namespace

const std::vector<PhotoPath>& PhotoPaths() {
    // Built once, on the first call. The shots are plain function pointers, so these lambdas can't
    // capture anything and depend only on the index and frame count.
    static const std::vector<PhotoPath> paths{
        {"approach", 45,
         [](int i, int n) {
             PhotoShot s;
             // Grows by a constant factor per frame, not a constant step: from 0.2 to 0.9, passing
             // about 0.42 at the halfway frame 22.
             s.width = 0.2 * std::pow(0.9 / 0.2, T(i, n));
             s.yaw = 10 * std::sin(i * 0.1);
             s.cy = 0.5 + 0.04 * std::sin(i * 0.07);
             return s;
         }},
        {"enter", 40,
         [](int i, int) {
             PhotoShot s;
             s.width = 0.35;
             // Starts wholly outside the left edge: centre -0.3 plus half the width 0.35 ends at
             // -0.125. It reaches the middle at frame 24 and stays there.
             s.cx = std::min(0.5, -0.3 + 0.8 * i / 24.0);
             s.cy = 0.5 + 0.05 * std::sin(i * 0.15);
             s.yaw = 8 * std::sin(i * 0.1);
             return s;
         }},
        {"roll", 40,
         [](int i, int) {
             PhotoShot s;
             s.width = 0.4;
             // 40 frames cover 0 to 351 degrees, a full turn without repeating the first view.
             s.roll = 9.0 * i;
             s.cx = 0.5 + 0.03 * std::sin(i * 0.2);
             return s;
         }},
        {"turn", 48,
         [](int i, int n) {
             PhotoShot s;
             s.width = 0.4;
             s.yaw = 60 * std::sin(2 * CV_PI * T(i, n));
             return s;
         }},
        {"tilt", 48,
         [](int i, int n) {
             PhotoShot s;
             s.width = 0.4;
             s.pitch = 60 * std::sin(2 * CV_PI * T(i, n));
             return s;
         }},
        {"oblique", 30,
         [](int i, int) {
             PhotoShot s;
             s.width = 0.5;
             s.yaw = 60 + 2 * std::sin(i * 0.2);
             s.pitch = 8 * std::sin(i * 0.13);
             return s;
         }},
        {"shake", 40,
         [](int i, int) {
             PhotoShot s;
             s.width = 0.45;
             s.cx = 0.5 + 0.04 * Wobble(i, 0);
             s.cy = 0.5 + 0.04 * Wobble(i, 1);
             s.roll = 8 * Wobble(i, 2);
             s.yaw = 12 * Wobble(i, 3);
             s.blur = 3 * std::abs(Wobble(i, 4));
             return s;
         }},
        {"blur", 40,
         [](int i, int n) {
             PhotoShot s;
             s.width = 0.45;
             s.blur = 10 * std::sin(CV_PI * T(i, n));
             s.cx = 0.5 + 0.03 * std::sin(i * 0.3);
             return s;
         }},
        {"cover", 45,
         [](int i, int n) {
             PhotoShot s;
             s.width = 0.45;
             // Reaches 0.4 at 40% of the path, by frame 18 of 45, then holds.
             s.cover = 0.4 * std::clamp(2.5 * T(i, n), 0.0, 1.0);
             s.yaw = 10 * std::sin(i * 0.08);
             return s;
         }},
        {"leave", 60,
         [](int i, int n) {
             PhotoShot s;
             const double t = T(i, n);
             s.width = 0.35;
             // Slides out to the right, is absent for frames 18 to 29 of 60, slides back from 30
             // to 47, then rests at the default centre. While sliding beyond the edge it still
             // counts as visible, with inView at 0.
             if (t < 0.3)
                 s.cx = 0.5 + 1.5 * (t / 0.3);
             else if (t < 0.5)
                 s.visible = false;
             else if (t < 0.8)
                 s.cx = 2.0 - 1.5 * ((t - 0.5) / 0.3);
             return s;
         }},
        {"small", 20,
         [](int i, int) {
             PhotoShot s;
             s.width = 0.2;
             s.cx = 0.5 + 0.02 * std::sin(i * 0.3);
             s.yaw = 5 * std::sin(i * 0.2);
             return s;
         }},
        {"empty", 20,
         [](int, int) {
             PhotoShot s;
             s.visible = false;
             return s;
         }},
    };
    return paths;
}

PhotoScene::PhotoScene(cv::Mat target, cv::Mat surroundings, cv::Mat cover, cv::Size size,
                       double hfovDegrees, std::uint32_t seed)
    : cover_(std::move(cover)), size_(size), seed_(seed) {
    k_ = Intrinsics::FromFieldOfView(size.width, size.height, hfovDegrees);
    mips_.push_back(std::move(target));
    // Stops at the first level 40 pixels wide or less: a 640 wide target gives 640, 320, 160, 80
    // and 40.
    while (mips_.back().cols > 40) {
        cv::Mat half;
        cv::pyrDown(mips_.back(), half);
        mips_.push_back(half);
    }
    // The surroundings cover the view with room to pan and roll.
    const double side = 1.6 * std::hypot(size.width, size.height);
    const double scale = side / std::min(surroundings.cols, surroundings.rows);
    cv::resize(surroundings, surroundings_, cv::Size(), scale, scale, cv::INTER_AREA);
}

CvPose PhotoScene::PoseOf(const PhotoShot& s) const {
    // Solves the pinhole equation for depth, so a face-on target spans s.width of the frame. With
    // fx 500, a 640 wide frame and width 0.4, z = 500 * 0.2 / 256 = 0.39.
    const double z = k_.fx * kTargetWidth / (s.width * k_.width);
    CvPose pose;
    pose.rotation = Rotation(s.yaw, s.pitch, s.roll);
    // Back-projects the wanted centre pixel at depth z. The rotation is about the target's centre,
    // so that centre lands on the pixel at any angle.
    pose.translation = {(s.cx * k_.width - k_.cx) * z / k_.fx,
                        (s.cy * k_.height - k_.cy) * z / k_.fy, z};
    return pose;
}

cv::Mat PhotoScene::Render(const PhotoShot& s, int index, PhotoTruth& truth) const {
    // The far surroundings turn with the camera's roll and pan against the target's movement.
    const cv::Point2f centre(size_.width * 0.5f, size_.height * 0.5f);
    cv::Mat a = cv::getRotationMatrix2D(
        {float(surroundings_.cols * 0.5), float(surroundings_.rows * 0.5)}, -s.roll, 1.0);
    // Moves the photo's centre to the frame's centre, then shifts it by 0.3 of the target's offset
    // and 2 pixels per degree. The clamp bounds the pan: at 640 wide, cx 2.0 gives 288 pixels.
    a.at<double>(0, 2) += centre.x - surroundings_.cols * 0.5 +
                          (std::clamp(s.cx, -1.0, 2.0) - 0.5) * 0.3 * size_.width + s.yaw * 2.0;
    a.at<double>(1, 2) +=
        centre.y - surroundings_.rows * 0.5 + (s.cy - 0.5) * 0.3 * size_.height + s.pitch * 2.0;
    cv::Mat canvas;
    cv::warpAffine(surroundings_, canvas, a, size_, cv::INTER_LINEAR, cv::BORDER_REFLECT);

    const double aspect = double(mips_[0].rows) / mips_[0].cols;
    const double w = kTargetWidth, h = kTargetWidth * aspect;
    const CvPose pose = PoseOf(s);
    // Takes fractions of the target, (0, 0) being its top left corner, to frame pixels. Values
    // outside 0 to 1 are valid and the occluder uses them; the depth c[2] must stay positive.
    const auto project = [&](double u, double v) {
        const cv::Vec3d c =
            pose.rotation * cv::Vec3d((u - 0.5) * w, (v - 0.5) * h, 0) + pose.translation;
        return cv::Point2f(float(k_.fx * c[0] / c[2] + k_.cx), float(k_.fy * c[1] / c[2] + k_.cy));
    };
    // Clears what a reused truth held. The corners are filled in even for an absent target, so
    // visible must be checked first.
    truth = {};
    truth.corners = {project(0, 0), project(1, 0), project(1, 1), project(0, 1)};
    if (s.visible) {
        truth.visible = true;
        const std::vector<cv::Point2f> quad(truth.corners.begin(), truth.corners.end());
        const double projectedWidth = cv::norm(quad[1] - quad[0]);
        // Picks the smallest level still at least as wide as the projected top edge, to avoid
        // aliasing when shrinking: 150 pixels picks 160 over 80. A wider projection stays on level
        // 0.
        std::size_t level = 0;
        while (level + 1 < mips_.size() && mips_[level + 1].cols >= projectedWidth) ++level;
        const cv::Mat& img = mips_[level];
        // Pixel centres sit on whole numbers, so the image's outer edges lie half a pixel further
        // out. This keeps all levels aligned to the same corners.
        const cv::Point2f src[4] = {{-0.5f, -0.5f},
                                    {img.cols - 0.5f, -0.5f},
                                    {img.cols - 0.5f, img.rows - 0.5f},
                                    {-0.5f, img.rows - 0.5f}};
        const cv::Mat hm = cv::getPerspectiveTransform(src, quad.data());
        // The transparent border leaves pixels outside the target as they were, which keeps the
        // surroundings. It relies on canvas already having this size and the target's type.
        cv::warpPerspective(img, canvas, hm, size_, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
        const std::vector<cv::Point2f> frame{{0, 0},
                                             {float(size_.width), 0},
                                             {float(size_.width), float(size_.height)},
                                             {0, float(size_.height)}};
        std::vector<cv::Point2f> overlap;
        const double full = std::abs(cv::contourArea(quad));
        const double inside = cv::intersectConvexConvex(quad, frame, overlap);
        // A target seen edge on has no area and counts as 0 in view.
        truth.inView = full > 0 ? std::clamp(inside / full, 0.0, 1.0) : 0.0;
        if (s.cover > 0) {
            // A textured occluder over the target's left part, reaching beyond its edges.
            std::vector<cv::Point> poly;
            // The corners go through the target's own projection, so the occluder follows its
            // pose.
            for (const auto& uv : {cv::Point2d(-0.3, -0.15), cv::Point2d(s.cover, -0.15),
                                   cv::Point2d(s.cover, 1.15), cv::Point2d(-0.3, 1.15)}) {
                const auto q = project(uv.x, uv.y);
                poly.emplace_back(cvRound(q.x), cvRound(q.y));
            }
            cv::Mat mask = cv::Mat::zeros(size_, CV_8U);
            cv::fillConvexPoly(mask, poly, cv::Scalar(255), cv::LINE_AA);
            cv::Mat texture;
            cv::resize(cover_, texture, size_, 0, 0, cv::INTER_AREA);
            texture.copyTo(canvas, mask);
            // A target wholly in the frame with cover 0.4 ends at 0.6.
            truth.inView *= 1 - s.cover;
        }
    }
    // Scales the blur to the frame width: 3 becomes 6 pixels at 1280. The equal weights sum to 1,
    // so brightness is kept.
    if (s.blur * size_.width / 640.0 > 0.5) {
        const int length = std::max(1, int(std::lround(s.blur * size_.width / 640.0)));
        cv::Mat kernel(1, length, CV_32F, cv::Scalar(1.0f / length));
        cv::filter2D(canvas, canvas, -1, kernel);
    }
    // Seeding by index gives a frame the same noise whatever was rendered before it.
    cv::RNG rng(seed_ * 7919u + std::uint32_t(index));
    // Signed 16 bits hold the negative half of the noise; the sum is then saturated to 8 bits.
    // Added after the blur, the noise stays unsmoothed.
    cv::Mat noise(canvas.size(), CV_16SC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, 2.5);
    cv::Mat noisy;
    cv::add(canvas, noise, noisy, cv::noArray(), CV_8UC3);
    return noisy;
}

}  // namespace bench::ar
