/*
 * Turns images into ORB features, and target images into a set gathered over several resized
 * views. ExtractTargetFeatures converts to grey, scales to a common size, runs ExtractFeatures on
 * each view and maps the keypoints back to shares of the image. Row i of the joined descriptors
 * belongs to uv[i], and the frontal rows come first.
 */
#include "platform/ar/vision/features.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace platform::ar {
namespace {

constexpr int kTargetLongSide = 640;
constexpr int kFrontalFeatures = 500;
constexpr int kViewFeatures = 200;
constexpr int kSmallFeatures = 150;

}  // namespace

cv::Mat ToGrey(const cv::Mat& image) {
    cv::Mat grey;
    // A one-channel 8-bit image is returned sharing the caller's pixels, not copied.
    if (image.channels() == 1)
        grey = image;
    else if (image.channels() == 4)
        cv::cvtColor(image, grey, cv::COLOR_BGRA2GRAY);
    else
        cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    if (grey.depth() != CV_8U) {
        cv::Mat eight;
        // Dividing by 256 brings 16-bit values into 8 bits; 65535 gives 255.996, which saturates
        // at 255.
        grey.convertTo(eight, CV_8U, grey.depth() == CV_16U ? 1.0 / 256 : 1.0);
        grey = eight;
    }
    return grey;
}

FeatureSet ExtractFeatures(const cv::Mat& grey, int maxFeatures, const cv::Mat& mask) {
    FeatureSet out;
    auto orb = cv::ORB::create(maxFeatures, 1.2f, 8, 19, 0, 2, cv::ORB::HARRIS_SCORE, 31, 12);
    orb->detectAndCompute(grey, mask, out.keypoints, out.descriptors);
    return out;
}

cv::Mat MakeThumbnail(const cv::Mat& grey) {
    // A 640 x 480 image gives 48 rows; the minimum of 1 keeps a very wide image from rounding to a
    // height of 0, which resize rejects.
    const int h = std::max(1, int(std::lround(double(kThumbnailWidth) * grey.rows / grey.cols)));
    cv::Mat small;
    cv::resize(grey, small, cv::Size(kThumbnailWidth, h), 0, 0, cv::INTER_AREA);
    return small;
}

TargetFeatures ExtractTargetFeatures(const cv::Mat& image) {
    TargetFeatures out;
    cv::Mat grey = ToGrey(image);
    // The longer side becomes 640 whatever the input: 1280 x 960 is halved, 320 x 240 doubled.
    const double scale = double(kTargetLongSide) / std::max(grey.cols, grey.rows);
    cv::Mat work;
    cv::resize(grey, work, cv::Size(), scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    const double w = work.cols, h = work.rows;

    // Frontal view, then views squeezed to half along x and along y (what a label turned or
    // tilted by about 60 degrees looks like), and a small one (a label far away: the frontal
    // view's pyramid reaches down to a third of its size only).
    struct View {
        double sx, sy;
        int features;
    };
    // The frontal view must stay first, since the coverage loop reads the first frontalCount
    // entries of uv.
    const View views[] = {{1, 1, kFrontalFeatures},
                          {0.5, 1, kViewFeatures},
                          {1, 0.5, kViewFeatures},
                          {0.35, 0.35, kSmallFeatures}};
    std::vector<cv::Mat> rows;
    for (const auto& view : views) {
        cv::Mat warped = work;
        if (view.sx != 1 || view.sy != 1)
            cv::resize(work, warped, cv::Size(), view.sx, view.sy, cv::INTER_AREA);
        FeatureSet f = ExtractFeatures(warped, view.features);
        for (int i = 0; i < int(f.keypoints.size()); ++i) {
            const auto& p = f.keypoints[i].pt;
            // Undoes the view's squeeze, then normalises: x = 80 in the half-width view of a
            // 640-wide image is 160, so u = 0.25.
            out.uv.emplace_back(float(p.x / view.sx / w), float(p.y / view.sy / h));
        }
        // A view without features adds neither uv nor rows, so the two stay aligned.
        if (!f.descriptors.empty()) rows.push_back(f.descriptors);
        if (view.sx == 1 && view.sy == 1) out.frontalCount = int(f.keypoints.size());
    }
    if (!rows.empty()) cv::vconcat(rows, out.descriptors);

    bool cells[8][8] = {};
    for (int i = 0; i < out.frontalCount; ++i) {
        // The clamp keeps a coordinate of exactly 1, which would give cell 8, inside the grid.
        const int cx = std::clamp(int(out.uv[i].x * 8), 0, 7),
                  cy = std::clamp(int(out.uv[i].y * 8), 0, 7);
        cells[cy][cx] = true;
    }
    int filled = 0;
    for (auto& row : cells) filled += int(std::count(std::begin(row), std::end(row), true));
    out.coverage = filled / 64.0;
    out.thumbnail = MakeThumbnail(grey);
    return out;
}

}  // namespace platform::ar
