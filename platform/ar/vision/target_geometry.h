#pragma once
// The physical shape of an image target: a flat rectangle, or a label band wrapped on a bottle
// (a cone section: arc widths and radii at the label's top and bottom edges, straight lines
// between them). Maps points of the target image to 3D points of the target's model frame
// (x along the width, y down the image, z into the target; origin at the label's centre).
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "platform/ar/vision/types.h"

namespace platform::ar {

struct TargetGeometry {
    double width = 0;   // scene units (the arc width of a band's middle row)
    double height = 0;  // scene units
    bool band = false;
    double topWidth = 0, bottomWidth = 0;    // arc lengths of a band's edges
    double topRadius = 0, bottomRadius = 0;  // bottle radius at a band's edges

    static TargetGeometry Plane(double width, double height);
    static TargetGeometry Band(double width, double height, double topRadius, double bottomRadius,
                               double topWidth = 0, double bottomWidth = 0);

    // Model point of the normalised image position (u, v) in [0, 1] (u right, v down).
    cv::Point3d ModelPoint(double u, double v) const;
    // The four corners (top-left, top-right, bottom-right, bottom-left) in model space.
    std::vector<cv::Point3d> ModelCorners() const;
    // Outward normal (towards the viewer side, -z for a plane) at (u, v).
    cv::Vec3d ModelNormal(double u, double v) const;
    // The image position (u, v) where a camera ray meets the target, for a camera with `pose`;
    // none when the ray misses or hits outside the label.
    std::optional<cv::Point2d> Intersect(const CvPose& pose, const cv::Vec3d& rayDirection) const;
};

// Projects model points to pixels.
std::vector<cv::Point2f> ProjectPoints(const std::vector<cv::Point3d>& points, const CvPose& pose,
                                       const Intrinsics& k);
Corners ProjectCorners(const TargetGeometry& geometry, const CvPose& pose, const Intrinsics& k);

}  // namespace platform::ar
