// Target geometry and pose conventions: the engine pose of a label facing the camera, the round
// trip between conventions, and rays meeting a flat label or a bottle band where its model says.
#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>

#include "platform/ar/vision/target_geometry.h"
#include "platform/ar/vision/types.h"

namespace platform::ar {
namespace {

cv::Vec3d Rotate(const cv::Vec4d& q, const cv::Vec3d& v) {
    const cv::Vec3d u(q[0], q[1], q[2]);
    const double s = q[3];
    return 2.0 * u.dot(v) * u + (s * s - u.dot(u)) * v + 2.0 * s * u.cross(v);
}

// A label straight ahead, upright, facing the camera: in engine terms its normal (local y) points
// back at the camera (-z), its top (local z) points up (+y), its width (local x) to the right.
TEST(PoseTest, LabelFacingTheCameraInEngineAxes) {
    CvPose pose;
    pose.translation = {0.01, -0.02, 0.3};
    const EnginePose e = ToEnginePose(pose);
    EXPECT_NEAR(e.position[0], 0.01, 1e-12);
    EXPECT_NEAR(e.position[1], 0.02, 1e-12);  // up is +y for the engine
    EXPECT_NEAR(e.position[2], 0.3, 1e-12);
    const cv::Vec3d right = Rotate(e.rotation, {1, 0, 0}), normal = Rotate(e.rotation, {0, 1, 0}),
                    top = Rotate(e.rotation, {0, 0, 1});
    EXPECT_NEAR(cv::norm(right - cv::Vec3d(1, 0, 0)), 0, 1e-9);
    EXPECT_NEAR(cv::norm(normal - cv::Vec3d(0, 0, -1)), 0, 1e-9);
    EXPECT_NEAR(cv::norm(top - cv::Vec3d(0, 1, 0)), 0, 1e-9);
}

TEST(PoseTest, RoundTripKeepsRotationAndTranslation) {
    CvPose pose;
    cv::Mat r;
    cv::Rodrigues(cv::Vec3d(0.3, -0.7, 1.9), r);
    pose.rotation = cv::Matx33d(r);
    pose.translation = {0.1, 0.2, 0.5};
    const CvPose back = ToCvPose(ToEnginePose(pose));
    EXPECT_LT(cv::norm(cv::Mat(back.rotation), cv::Mat(pose.rotation)), 1e-9);
    EXPECT_LT(cv::norm(back.translation - pose.translation), 1e-12);
}

TEST(GeometryTest, RaysMeetTheModelWhereItsPointsProject) {
    const TargetGeometry shapes[] = {TargetGeometry::Plane(0.08, 0.09),
                                     TargetGeometry::Band(0.08, 0.09, 0.04, 0.04),
                                     TargetGeometry::Band(0.08, 0.09, 0.035, 0.045)};
    CvPose pose;
    cv::Mat r;
    cv::Rodrigues(cv::Vec3d(0.2, 0.4, 0.1), r);
    pose.rotation = cv::Matx33d(r);
    pose.translation = {0.01, 0.0, 0.3};
    for (const auto& g : shapes)
        for (const cv::Point2d uv :
             {cv::Point2d(0.5, 0.5), cv::Point2d(0.2, 0.8), cv::Point2d(0.9, 0.1)}) {
            const cv::Point3d m = g.ModelPoint(uv.x, uv.y);
            const cv::Vec3d c = pose.rotation * cv::Vec3d(m.x, m.y, m.z) + pose.translation;
            const auto hit = g.Intersect(pose, c / cv::norm(c));
            ASSERT_TRUE(hit.has_value()) << g.band << " " << uv;
            EXPECT_NEAR(hit->x, uv.x, 1e-6);
            EXPECT_NEAR(hit->y, uv.y, 1e-6);
        }
}

TEST(GeometryTest, BandCornersLieBehindTheMiddleAndRaysOutsideMiss) {
    const auto band = TargetGeometry::Band(0.08, 0.09, 0.04, 0.04);
    const auto corners = band.ModelCorners();
    EXPECT_GT(corners[0].z, 0.0);  // the edges curve away from the viewer
    EXPECT_NEAR(band.ModelPoint(0.5, 0.5).z, 0.0, 1e-12);
    CvPose pose;
    pose.translation = {0, 0, 0.3};
    EXPECT_FALSE(
        band.Intersect(pose, cv::Vec3d(0.5, 0, 1) / cv::norm(cv::Vec3d(0.5, 0, 1))).has_value());
    EXPECT_FALSE(TargetGeometry::Plane(0.08, 0.09).Intersect(pose, {0, 0, -1}).has_value());
}

TEST(IntrinsicsTest, FieldOfViewAndScaling) {
    const auto k = Intrinsics::FromFieldOfView(640, 480, 60.0);
    EXPECT_NEAR(k.fx, 320.0 / std::tan(CV_PI / 6), 1e-9);
    EXPECT_NEAR(k.VerticalFovDegrees(), 2 * std::atan(240.0 / k.fy) * 180 / CV_PI, 1e-9);
    const auto big = k.Scaled(1280, 960);
    EXPECT_NEAR(big.fx, 2 * k.fx, 1e-9);
    EXPECT_NEAR(big.cy, 480, 1e-9);
    EXPECT_NEAR(big.VerticalFovDegrees(), k.VerticalFovDegrees(), 1e-9);
}

}  // namespace
}  // namespace platform::ar
