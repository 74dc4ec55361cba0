/*
 * Maps label image positions (u, v) to 3D model points, and back again by casting camera rays.
 * Plane and Band fill in the shape, and the other methods branch on its band flag. ModelPoint is
 * the shared core: corners, projection and the ray search on a band go through it, so they agree
 * on one surface. A pose takes model points to camera space as rotation * p + translation, and
 * Intersect applies the inverse.
 */
#include "platform/ar/vision/target_geometry.h"

#include <cmath>

namespace platform::ar {

TargetGeometry TargetGeometry::Plane(double width, double height) {
    TargetGeometry g;
    g.width = width;
    g.height = height;
    return g;
}

TargetGeometry TargetGeometry::Band(double width, double height, double topRadius,
                                    double bottomRadius, double topWidth, double bottomWidth) {
    TargetGeometry g = Plane(width, height);
    g.band = true;
    g.topRadius = topRadius;
    g.bottomRadius = bottomRadius;
    // Edge widths of zero or less fall back to the middle width, which gives both edges the same
    // arc length.
    g.topWidth = topWidth > 0 ? topWidth : width;
    g.bottomWidth = bottomWidth > 0 ? bottomWidth : width;
    return g;
}

cv::Point3d TargetGeometry::ModelPoint(double u, double v) const {
    const double y = (v - 0.5) * height;
    if (!band) return {(u - 0.5) * width, y, 0.0};
    const double r = topRadius + (bottomRadius - topRadius) * v;
    const double arc = topWidth + (bottomWidth - topWidth) * v;
    const double rMid = 0.5 * (topRadius + bottomRadius);
    // Arc length over radius is the angle in radians, so the radius at v must not be zero. With
    // arc 2 and radius 1, u = 1 gives a = 1, and z grows as the edge curves away from the viewer.
    const double a = arc / r * (u - 0.5);
    return {r * std::sin(a), y, rMid - r * std::cos(a)};
}

std::vector<cv::Point3d> TargetGeometry::ModelCorners() const {
    return {ModelPoint(0, 0), ModelPoint(1, 0), ModelPoint(1, 1), ModelPoint(0, 1)};
}

cv::Vec3d TargetGeometry::ModelNormal(double u, double v) const {
    if (!band) return {0, 0, -1};
    const double r = topRadius + (bottomRadius - topRadius) * v;
    const double arc = topWidth + (bottomWidth - topWidth) * v;
    const double a = arc / r * (u - 0.5);
    return {std::sin(a), 0, -std::cos(a)};
}

std::optional<cv::Point2d> TargetGeometry::Intersect(const CvPose& pose,
                                                     const cv::Vec3d& rayDirection) const {
    const cv::Matx33d rt = pose.rotation.t();
    // The camera centre in model space; the transpose serves as the inverse because the rotation
    // is orthonormal.
    const cv::Vec3d o = -(rt * pose.translation);
    const cv::Vec3d d = rt * rayDirection;
    if (std::abs(d[2]) < 1e-12) return std::nullopt;
    // Hit on the plane z = 0: the final answer for a flat label, the starting guess for a band.
    const double s0 = -o[2] / d[2];
    if (s0 <= 0) return std::nullopt;
    const cv::Vec3d p0 = o + s0 * d;
    double u = p0[0] / width + 0.5, v = p0[1] / height + 0.5;
    if (band) {
        // Gauss-Newton on (u, v, s): ModelPoint(u, v) = o + s d.
        double s = s0;
        for (int it = 0; it < 8; ++it) {
            const cv::Point3d m = ModelPoint(u, v);
            const cv::Vec3d f = cv::Vec3d(m.x, m.y, m.z) - (o + s * d);
            if (cv::norm(f) < 1e-9 * (width + height)) break;
            const double h = 1e-5;
            const cv::Point3d mu = ModelPoint(u + h, v), mv = ModelPoint(u, v + h);
            const cv::Vec3d ju = (cv::Vec3d(mu.x, mu.y, mu.z) - cv::Vec3d(m.x, m.y, m.z)) / h;
            const cv::Vec3d jv = (cv::Vec3d(mv.x, mv.y, mv.z) - cv::Vec3d(m.x, m.y, m.z)) / h;
            const cv::Matx33d j(ju[0], jv[0], -d[0], ju[1], jv[1], -d[1], ju[2], jv[2], -d[2]);
            if (std::abs(cv::determinant(j)) < 1e-15) return std::nullopt;
            const cv::Vec3d step = j.solve(-f, cv::DECOMP_LU);
            u += step[0];
            v += step[1];
            s += step[2];
        }
        // A line can also meet the far side of the bottle; there the normal points along the ray,
        // so that solution is rejected.
        if (s <= 0 || ModelNormal(u, v).dot(d) >= 0) return std::nullopt;
    }
    if (u < 0 || u > 1 || v < 0 || v > 1) return std::nullopt;
    return cv::Point2d(u, v);
}

std::vector<cv::Point2f> ProjectPoints(const std::vector<cv::Point3d>& points, const CvPose& pose,
                                       const Intrinsics& k) {
    std::vector<cv::Point2f> out;
    out.reserve(points.size());
    for (const auto& p : points) {
        const cv::Vec3d c = pose.rotation * cv::Vec3d(p.x, p.y, p.z) + pose.translation;
        // Clamping the depth avoids division by zero and keeps one output per input, but points
        // behind the camera land at extreme pixels.
        const double z = c[2] > 1e-9 ? c[2] : 1e-9;
        out.emplace_back(float(k.fx * c[0] / z + k.cx), float(k.fy * c[1] / z + k.cy));
    }
    return out;
}

Corners ProjectCorners(const TargetGeometry& geometry, const CvPose& pose, const Intrinsics& k) {
    const auto p = ProjectPoints(geometry.ModelCorners(), pose, k);
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace platform::ar
