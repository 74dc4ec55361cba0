/*
 * Converts target poses between OpenCV's camera convention and an engine's, and does the pinhole
 * arithmetic behind the intrinsics. Both pose directions multiply by the same two constant
 * matrices on the same sides; each matrix is its own inverse, so one conversion undoes the other.
 * Quaternions are stored x, y, z, w.
 */
#include "platform/ar/vision/types.h"

#include <cmath>
#include <opencv2/calib3d.hpp>

namespace platform::ar {
namespace {

// Engine local axes -> OpenCV model axes: x stays, the label's normal (engine y) points against
// the model's z, the label's top (engine z) against the model's y. Its own inverse.
const cv::Matx33d kLocalToModel(1, 0, 0, 0, 0, -1, 0, -1, 0);
// OpenCV camera -> engine camera: y flips.
const cv::Matx33d kFlipY(1, 0, 0, 0, -1, 0, 0, 0, 1);

// Expects a proper rotation. Each branch divides by four times a component known to be large,
// which keeps the division stable. A half turn about x, diag(1, -1, -1), has trace -1: the second
// branch gets s = 4 and returns (1, 0, 0, 0), where the first would divide by zero.
cv::Vec4d QuatFromMatrix(const cv::Matx33d& m) {
    const double trace = m(0, 0) + m(1, 1) + m(2, 2);
    cv::Vec4d q;
    if (trace > 0) {
        const double s = std::sqrt(trace + 1.0) * 2;
        q = {(m(2, 1) - m(1, 2)) / s, (m(0, 2) - m(2, 0)) / s, (m(1, 0) - m(0, 1)) / s, 0.25 * s};
    } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
        const double s = std::sqrt(1.0 + m(0, 0) - m(1, 1) - m(2, 2)) * 2;
        q = {0.25 * s, (m(0, 1) + m(1, 0)) / s, (m(0, 2) + m(2, 0)) / s, (m(2, 1) - m(1, 2)) / s};
    } else if (m(1, 1) > m(2, 2)) {
        const double s = std::sqrt(1.0 + m(1, 1) - m(0, 0) - m(2, 2)) * 2;
        q = {(m(0, 1) + m(1, 0)) / s, 0.25 * s, (m(1, 2) + m(2, 1)) / s, (m(0, 2) - m(2, 0)) / s};
    } else {
        const double s = std::sqrt(1.0 + m(2, 2) - m(0, 0) - m(1, 1)) * 2;
        q = {(m(0, 2) + m(2, 0)) / s, (m(1, 2) + m(2, 1)) / s, 0.25 * s, (m(1, 0) - m(0, 1)) / s};
    }
    return q / cv::norm(q);
}

// Normalises first, because the formula below is a rotation only for unit length; the input must
// not be zero.
cv::Matx33d MatrixFromQuat(const cv::Vec4d& q0) {
    const cv::Vec4d q = q0 / cv::norm(q0);
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    return {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
            2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
            2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
}

}  // namespace

Intrinsics Intrinsics::FromFieldOfView(int width, int height, double horizontalFovDegrees) {
    Intrinsics k;
    k.width = width;
    k.height = height;
    // Half the width over the tangent of half the angle: 640 pixels at 60 degrees give about 554.
    // Sharing it between fx and fy assumes square pixels.
    k.fx = k.fy = 0.5 * width / std::tan(0.5 * horizontalFovDegrees * CV_PI / 180.0);
    k.cx = 0.5 * width;
    k.cy = 0.5 * height;
    return k;
}

Intrinsics Intrinsics::Scaled(int newWidth, int newHeight) const {
    Intrinsics k = *this;
    // The cast avoids integer division, which would turn 640 / 1280 into 0. The old size must be
    // non-zero.
    const double sx = double(newWidth) / width, sy = double(newHeight) / height;
    k.fx *= sx;
    k.cx *= sx;
    k.fy *= sy;
    k.cy *= sy;
    k.width = newWidth;
    k.height = newHeight;
    return k;
}

double Intrinsics::VerticalFovDegrees() const {
    // Takes the principal point as centred, since cy plays no part: height 480 with fy 554 gives
    // about 46.8 degrees.
    return 2.0 * std::atan(0.5 * height / fy) * 180.0 / CV_PI;
}

cv::Matx33d Intrinsics::Matrix() const {
    return {fx, 0, cx, 0, fy, cy, 0, 0, 1};
}

EnginePose ToEnginePose(const CvPose& pose) {
    EnginePose out;
    out.position = kFlipY * pose.translation;
    // Read right to left: engine local axes to model, model to OpenCV camera, then to engine
    // camera. An identity rotation, a label squarely facing the camera, becomes about (-0.707, 0,
    // 0, 0.707).
    out.rotation = QuatFromMatrix(kFlipY * pose.rotation * kLocalToModel);
    return out;
}

CvPose ToCvPose(const EnginePose& pose) {
    CvPose out;
    out.translation = kFlipY * pose.position;
    out.rotation = kFlipY * MatrixFromQuat(pose.rotation) * kLocalToModel;
    return out;
}

const char* StatusName(TargetStatus status) {
    switch (status) {
        case TargetStatus::NoPose:
            return "no pose";
        case TargetStatus::Limited:
            return "limited";
        case TargetStatus::Detected:
            return "detected";
        case TargetStatus::Tracked:
            return "tracked";
        case TargetStatus::ExtendedTracked:
            return "extended tracked";
    }
    return "unknown";
}

// Corners are paired by index, so the same outline listed from another corner counts as an error.
double MeanCornerError(const Corners& a, const Corners& b) {
    double sum = 0;
    for (int i = 0; i < 4; ++i) sum += cv::norm(a[i] - b[i]);
    return sum / 4;
}

CvPose PoseFromVectors(const cv::Mat& rvec, const cv::Mat& tvec) {
    CvPose pose;
    cv::Mat r;
    cv::Rodrigues(rvec, r);
    pose.rotation = cv::Matx33d(r);
    // at<double> reads the raw elements, so tvec must hold doubles, as PoseToVectors writes them.
    pose.translation = cv::Vec3d(tvec.at<double>(0), tvec.at<double>(1), tvec.at<double>(2));
    return pose;
}

void PoseToVectors(const CvPose& pose, cv::Mat& rvec, cv::Mat& tvec) {
    cv::Rodrigues(cv::Mat(pose.rotation), rvec);
    tvec =
        (cv::Mat_<double>(3, 1) << pose.translation[0], pose.translation[1], pose.translation[2]);
}

}  // namespace platform::ar
