#pragma once
// Flat targets through their homography (model plane (x, y) in scene units -> frame pixels): the
// outline follows from it with no lens at all, a pose from it and the intrinsics, and the focal
// length from it when the lens was never measured (the plane's two axes must come out
// perpendicular and of equal length, which holds for one focal length only once the target is
// seen at a slant).
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "platform/ar/vision/target_geometry.h"
#include "platform/ar/vision/types.h"

namespace platform::ar {

// Frame pixels of model points (their x and y; z is 0 on a flat target).
std::vector<cv::Point2f> MapPoints(const cv::Matx33d& h, const std::vector<cv::Point3f>& model);
Corners MapCorners(const cv::Matx33d& h, const TargetGeometry& geometry);
// The pose that fits the homography best for these intrinsics.
std::optional<CvPose> PoseFromHomography(const cv::Matx33d& h, const TargetGeometry& geometry,
                                         const Intrinsics& k);
// The homography of a flat target's pose (for comparing a pose-based result with tracked points).
cv::Matx33d HomographyOfPose(const CvPose& pose, const Intrinsics& k);

// What one homography says about the focal length (principal point at cx, cy; square pixels),
// as the least-squares terms of u = (scale / f)^2: u = numerator / weight. The weight is near
// zero for a target seen face on, which says nothing; noise can make one frame's u negative,
// and such frames are kept in a sum (dropping them would bias the estimate to short focal lengths).
struct FocalEvidence {
    double focal = 0;  // this frame's own estimate, 0 when its u is not positive
    double numerator = 0;
    double weight = 0;
};
std::optional<FocalEvidence> FocalFromHomography(const cv::Matx33d& h, double cx, double cy,
                                                 double scale);

// Gathers focal evidence over frames and gives the intrinsics to use: the given ones when
// calibrated or while the evidence is thin, else the estimated focal length. Only views at a
// clear slant count (near face on, a pixel of noise moves a view's estimate anywhere, and many
// such views add up to a confident wrong answer); the estimate is the least-squares one of the
// recent ones, used once enough of them agree with it, and kept from then on.
class FocalEstimator {
  public:
    void Add(const cv::Matx33d& h, const Intrinsics& k);
    void Reset();
    bool Ready() const;
    double Focal() const;  // in pixels of the intrinsics last added
    Intrinsics Apply(const Intrinsics& given) const;

  private:
    struct View {
        double u = 0;       // (scale / f)^2 as this view says
        double weight = 0;  // how strongly it says it
    };
    void Settle();

    std::vector<View> views_;  // the most recent well-slanted views, oldest first
    double scale_ = 0;         // the image width the views are kept in
    double u_ = 0;             // the settled estimate, 0 when there is none
    bool ready_ = false;
};

}  // namespace platform::ar
