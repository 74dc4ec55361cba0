#pragma once
// The reference for the tracker's benchmark: a plain per-frame detector, the textbook pipeline
// with no tracking, no cross-label test and no picture check. Every frame: ORB features, nearest
// and second-nearest match per target with the ratio test, a RANSAC homography, the target
// image's corners mapped through it. It uses the tracker's own feature settings and popcount
// matcher, so the speed ratio measures tracking against detection, not one matcher against another.
#include <memory>
#include <vector>

#include "platform/ar/vision/dataset.h"
#include "platform/ar/vision/types.h"

namespace bench::ar {

class PlainDetector {
  public:
    void SetTargets(std::vector<std::shared_ptr<const platform::ar::TargetModel>> targets);
    const std::vector<platform::ar::TargetResult>& Process(const cv::Mat& image);
    double lastMs() const { return lastMs_; }

  private:
    std::vector<std::shared_ptr<const platform::ar::TargetModel>> targets_;
    std::vector<std::vector<int>> rowIds_;
    std::vector<platform::ar::TargetResult> results_;
    double lastMs_ = 0;
};

}  // namespace bench::ar
