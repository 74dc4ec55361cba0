#pragma once
// Plain value types shared by the tracker, the camera sources and the tools: camera intrinsics,
// target poses, per-target results and the ground truth of synthetic frames.
#include <array>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

namespace platform::ar {

// Pinhole camera intrinsics in pixels (no distortion: sources deliver undistorted images).
struct Intrinsics {
    double fx = 0, fy = 0, cx = 0, cy = 0;
    int width = 0, height = 0;
    // Measured (a calibration file, a renderer's own lens), not assumed: a tracker given assumed
    // intrinsics estimates the focal length from what it tracks.
    bool calibrated = false;

    // A camera of `width` x `height` with the given horizontal field of view, principal point
    // centred.
    static Intrinsics FromFieldOfView(int width, int height, double horizontalFovDegrees = 60.0);
    // The same camera for an image of another size (principal point and focal lengths scaled).
    Intrinsics Scaled(int newWidth, int newHeight) const;
    // Vertical field of view in degrees (what an engine camera takes).
    double VerticalFovDegrees() const;
    cv::Matx33d Matrix() const;
    bool Valid() const { return fx > 0 && fy > 0 && width > 0 && height > 0; }
};

// Pose of a target in the camera frame of OpenCV (x right, y down, z forward), in scene units.
// The target's model frame: x along the image's width, y down the image, z into the target.
struct CvPose {
    cv::Matx33d rotation = cv::Matx33d::eye();
    cv::Vec3d translation{0, 0, 0};
};

// Pose of a target for an engine camera at the origin (left-handed, y up, z forward). The target's
// local axes: x along the label's width, z towards the label's top edge, y out of the label
// towards the viewer; `rotation` is a unit quaternion (x, y, z, w).
struct EnginePose {
    cv::Vec3d position{0, 0, 0};
    cv::Vec4d rotation{0, 0, 0, 1};
};

// A pose from OpenCV's rotation (Rodrigues) and translation vectors, and back.
CvPose PoseFromVectors(const cv::Mat& rvec, const cv::Mat& tvec);
void PoseToVectors(const CvPose& pose, cv::Mat& rvec, cv::Mat& tvec);

// Converts between the two conventions (the mapping flips handedness twice, so rotations stay
// proper).
EnginePose ToEnginePose(const CvPose& pose);
CvPose ToCvPose(const EnginePose& pose);

// Tracking status of one target, as the app sees it.
enum class TargetStatus { NoPose, Limited, Detected, Tracked, ExtendedTracked };
const char* StatusName(TargetStatus status);
// Detected, tracked and extended-tracked count as found.
inline bool IsFound(TargetStatus s) {
    return s == TargetStatus::Detected || s == TargetStatus::Tracked ||
           s == TargetStatus::ExtendedTracked;
}

using Corners = std::array<cv::Point2f, 4>;  // top-left, top-right, bottom-right, bottom-left

struct TargetModel;

// What the tracker knows of one target after a frame.
struct TargetResult {
    std::string name;
    const TargetModel* model = nullptr;  // the tracked target this result belongs to
    TargetStatus status = TargetStatus::NoPose;
    CvPose pose;      // valid when found
    Corners corners;  // in frame pixels, valid when found
    int points = 0;   // correspondences behind the pose
};

// Ground truth of one label in a synthetic frame.
struct TruthTarget {
    std::string name;
    CvPose pose;
    Corners corners;
    double coverage = 0;  // visible label area / frame area
    bool inView = false;  // some of the label is visible
    bool fullyInView = false;
};

struct FrameTruth {
    std::vector<TruthTarget> targets;
};

// One camera image with its sequence number and, for synthetic sources, the truth.
struct Frame {
    cv::Mat image;  // BGR, 8 bit
    int index = 0;
    double timeSeconds = 0;
    std::optional<FrameTruth> truth;
};

// Mean distance between corresponding corners, in pixels.
double MeanCornerError(const Corners& a, const Corners& b);

}  // namespace platform::ar
