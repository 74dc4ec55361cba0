#pragma once
// The optical flow's image pyramid, in the layout cv::calcOpticalFlowPyrLK takes: each level's
// image and its Scharr derivatives, both inside a border of the flow window. The images are
// built whole (by cv::buildOpticalFlowPyramid); the derivatives only where the flow reads them,
// the windows around the points it follows from this image (Cover), which on a label that fills
// part of the frame is a fraction of the work. Where covered they equal OpenCV's own.
#include <opencv2/core.hpp>
#include <vector>

namespace platform::ar {

class FlowPyramid {
  public:
    // Builds the images of `grey` (8-bit, one channel) down to `maxLevel` (fewer for a small
    // image, as OpenCV does), with no derivatives yet. Reuses the buffers of the last build.
    void Build(const cv::Mat& grey, cv::Size window, int maxLevel);
    // Makes the derivatives of every level cover the flow windows around these points (in level
    // 0 pixels), for using this pyramid as the flow's first image.
    void Cover(const std::vector<cv::Point2f>& points);

    const std::vector<cv::Mat>& levels() const { return levels_; }  // image, derivatives, ...
    bool empty() const { return levels_.empty(); }
    void clear();
    // Level `i`'s image (empty past the last).
    cv::Mat Image(int i) const;

  private:
    std::vector<cv::Mat> images_;  // cv::buildOpticalFlowPyramid's output, images only
    std::vector<cv::Mat> levels_;  // images and derivatives interleaved, for the flow
    std::vector<cv::Mat> derivs_;  // per level: the bordered derivative buffer (zero border)
    std::vector<cv::Rect> done_;   // per level: where the derivatives are made
    cv::Size window_;
};

}  // namespace platform::ar
