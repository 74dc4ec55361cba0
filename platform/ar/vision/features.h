#pragma once
// The feature extractor shared by the data-set compiler and the detector, so that target features
// and frame features are always made with the same settings (ORB: oriented corners described by
// binary tests, over an image pyramid of 8 levels a factor 1.2 apart).
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <vector>

namespace platform::ar {

struct FeatureSet {
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;  // one 32-byte row per keypoint (CV_8U)
};

// Extracts up to `maxFeatures` features of a grey image; `mask` (optional) limits where.
FeatureSet ExtractFeatures(const cv::Mat& grey, int maxFeatures, const cv::Mat& mask = {});

// Target features in normalised image coordinates (u, v in [0, 1]) with their descriptors,
// gathered from the frontal view and from foreshortened views, so that a label turned or tilted
// far from the camera still matches.
struct TargetFeatures {
    std::vector<cv::Point2f> uv;
    cv::Mat descriptors;
    int frontalCount = 0;  // features of the frontal view (the first rows)
    double coverage = 0;   // fraction of an 8 x 8 grid over the image holding a frontal feature
    cv::Mat thumbnail;     // small grey picture of the whole image, for checking a found pose
};

inline constexpr int kThumbnailWidth = 64;
// The grey thumbnail of an image (kThumbnailWidth wide, height by the aspect ratio).
cv::Mat MakeThumbnail(const cv::Mat& grey);

TargetFeatures ExtractTargetFeatures(const cv::Mat& image);

// Converts to grey (any channel count, 8 or 16 bit).
cv::Mat ToGrey(const cv::Mat& image);

}  // namespace platform::ar
