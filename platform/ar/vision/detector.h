#pragma once
// Finds targets in a camera image: features at several scales, matching against every target of
// the active data sets at once (so a feature is given to the target it fits best, which keeps
// similar labels apart), a robust fit per target (homography for flat targets, a perspective
// n-point fit for bottle bands), refinement on the inliers and sanity checks on the result.
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "platform/ar/vision/dataset.h"
#include "platform/ar/vision/types.h"

namespace platform::ar {

struct DetectorSettings {
    int maxFrameFeatures = 1000;  // per full detection
    int detectLongSide = 800;     // images are scaled down to this long side for detection
    float ratio = 0.8f;  // nearest / second-nearest descriptor distance (another place or label)
    int minInliers = 15;
    double ransacPixels = 5.0;
    double refinePixels =
        2.5;  // a flat target's last refinement: points this close to the first fit
    double minAreaFraction = 0.01;  // of the frame, for a found target's outline
    double minAgreement = 0.65;  // share of the label's blocks that look like the target's picture
};

// One found target: its pose, outline and the correspondences behind them.
struct Detection {
    int target = -1;  // index into the detector's targets
    CvPose pose;
    Corners corners;  // flat targets: from the homography, so no lens assumption enters them
    bool planar = false;
    cv::Matx33d homography;                // model plane (x, y) -> frame pixels, for a flat target
    std::vector<cv::Point2f> imagePoints;  // frame pixels
    std::vector<cv::Point3f> modelPoints;  // model frame
    int inliers = 0;
};

class Detector {
  public:
    explicit Detector(DetectorSettings settings = {});

    // Sets the targets to look for (the detector keeps its own references).
    void SetTargets(std::vector<std::shared_ptr<const TargetModel>> targets);
    const std::vector<std::shared_ptr<const TargetModel>>& targets() const { return targets_; }

    // Full detection over the whole grey image; targets with `skip[i]` set are not reported, and
    // `mask` (optional, full size) hides regions already accounted for. With a `region`, features
    // are searched only there (at the same density), while fits and checks use the whole image.
    // With a `stretch` other than 1 x 1, features are searched on the image scaled by it along x
    // and y (a label foreshortened along one axis by a strong slant, made nearer to how its
    // features were learnt), with as many features per pixel of the scaled image.
    std::vector<Detection> Detect(const cv::Mat& grey, const Intrinsics& k,
                                  const std::vector<bool>& skip = {}, const cv::Mat& mask = {},
                                  cv::Rect region = {}, cv::Vec2d stretch = {1, 1}) const;

    // Detection of one target inside a region of the image (re-detection around a known place).
    std::optional<Detection> DetectIn(const cv::Mat& grey, const Intrinsics& k, int target,
                                      cv::Rect region) const;

    // Fits a pose to correspondences of one target; checks it (against the picture in `grey`
    // when given); none when it fails.
    std::optional<Detection> Fit(int target, const std::vector<cv::Point2f>& image,
                                 const std::vector<cv::Point3f>& model, const Intrinsics& k,
                                 const cv::Mat& grey = {}) const;

    const DetectorSettings& settings() const { return settings_; }

    // How well the image under a placement looks like the target's picture: normalised
    // correlation per block of the label's area, resampled to the target's thumbnail, over the
    // blocks inside the frame. With `support` (model points of the correspondences), blocks none
    // of them falls in may be hidden and are left out.
    double Agreement(const cv::Mat& grey, const Intrinsics& k, int target, const CvPose& pose,
                     const cv::Matx33d* homography = nullptr,
                     const std::vector<cv::Point3f>* support = nullptr) const;

    // How much the image under a placement looks like the target's picture, -1 to 1: the mean
    // correlation over the blocks of a fine grid inside the frame (for choosing between two
    // placements of one target on the same image).
    double PictureScore(const cv::Mat& grey, const Intrinsics& k, int target, const CvPose& pose,
                        const cv::Matx33d* homography = nullptr) const;

  private:
    // The image under a placement resampled to the target's thumbnail, and the share of each
    // thumbnail pixel inside the frame; false when the target has no thumbnail.
    bool Resample(const cv::Mat& grey, const Intrinsics& k, int target, const CvPose& pose,
                  const cv::Matx33d* homography, cv::Mat& small, cv::Mat& coverage) const;

    DetectorSettings settings_;
    std::vector<std::shared_ptr<const TargetModel>> targets_;
    cv::Mat allDescriptors_;                       // every target's descriptors, stacked
    std::vector<int> rowTarget_;                   // row of allDescriptors_ -> target index
    std::vector<int> rowFeature_;                  // row -> feature index within its target
    std::vector<std::vector<cv::Point3d>> grids_;  // per target: model points sampled for Agreement
};

// True when the outline is a convex quadrilateral of at least `minArea` square pixels.
bool PlausibleOutline(const Corners& corners, double minArea);

}  // namespace platform::ar
