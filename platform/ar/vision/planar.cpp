#include "platform/ar/vision/planar.h"

#include <cmath>
#include <opencv2/calib3d.hpp>

namespace platform::ar {
namespace {

// A view's weight grows steeply with the slant: about 0.01 at 10 degrees, 0.03 at 22, 0.1 at 30
// and above 1 at 50.
constexpr double kMinViewWeight = 0.03;
constexpr double kReadyWeight = 0.3;  // of the views kept, together
constexpr int kReadyViews = 4;
constexpr std::size_t kMaxViews = 60;
// Of the views' weight, the share within kAgreeing of the estimate's focal length for it to be
// used.
constexpr double kAgreeingShare = 0.6, kAgreeing = 0.2;
constexpr double kMinFov = 15, kMaxFov = 140;  // degrees: estimates outside are noise

double FovOf(double focal, double width) {
    return 2.0 * std::atan(0.5 * width / focal) * 180.0 / CV_PI;
}

}  // namespace

std::vector<cv::Point2f> MapPoints(const cv::Matx33d& h, const std::vector<cv::Point3f>& model) {
    std::vector<cv::Point2f> out;
    out.reserve(model.size());
    for (const auto& p : model) {
        const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1.0);
        const double w = std::abs(q[2]) > 1e-12 ? q[2] : 1e-12;
        out.emplace_back(float(q[0] / w), float(q[1] / w));
    }
    return out;
}

Corners MapCorners(const cv::Matx33d& h, const TargetGeometry& g) {
    std::vector<cv::Point3f> corners;
    for (const auto& c : g.ModelCorners()) corners.emplace_back(float(c.x), float(c.y), 0.f);
    const auto p = MapPoints(h, corners);
    return {p[0], p[1], p[2], p[3]};
}

std::optional<CvPose> PoseFromHomography(const cv::Matx33d& h, const TargetGeometry& g,
                                         const Intrinsics& k) {
    std::vector<cv::Point3f> model;
    for (const auto& c : g.ModelCorners()) model.emplace_back(float(c.x), float(c.y), 0.f);
    // The corners and the middles of the edges: more than the minimum keeps the fit well posed.
    for (int i = 0; i < 4; ++i) model.push_back((model[i] + model[(i + 1) % 4]) * 0.5f);
    const auto image = MapPoints(h, model);
    cv::Mat rvec, tvec;
    if (!cv::solvePnP(model, image, cv::Mat(k.Matrix()), cv::noArray(), rvec, tvec, false,
                      cv::SOLVEPNP_IPPE))
        return std::nullopt;
    return PoseFromVectors(rvec, tvec);
}

cv::Matx33d HomographyOfPose(const CvPose& pose, const Intrinsics& k) {
    const cv::Matx33d& r = pose.rotation;
    const cv::Matx33d rt(r(0, 0), r(0, 1), pose.translation[0], r(1, 0), r(1, 1),
                         pose.translation[1], r(2, 0), r(2, 1), pose.translation[2]);
    return k.Matrix() * rt;
}

std::optional<FocalEvidence> FocalFromHomography(const cv::Matx33d& h, double cx, double cy,
                                                 double scale) {
    // Principal point to the origin, pixels in units of `scale`: H = s K [r1 r2 t] gives columns
    // (f r1x, f r1y, r1z) up to scale, with r1 and r2 perpendicular and of unit length.
    const cv::Matx33d centre(1 / scale, 0, -cx / scale, 0, 1 / scale, -cy / scale, 0, 0, 1);
    const cv::Matx33d m = centre * h;
    double a1 = m(0, 0), b1 = m(1, 0), c1 = m(2, 0), a2 = m(0, 1), b2 = m(1, 1), c2 = m(2, 1);
    const double norm = std::sqrt(0.5 * (a1 * a1 + b1 * b1 + a2 * a2 + b2 * b2));
    if (!(norm > 1e-12)) return std::nullopt;
    a1 /= norm, b1 /= norm, c1 /= norm, a2 /= norm, b2 /= norm, c2 /= norm;
    // (a1 a2 + b1 b2) u + c1 c2 = 0 and (a1^2 + b1^2 - a2^2 - b2^2) u + c1^2 - c2^2 = 0, u = 1 /
    // f^2.
    const double p1 = a1 * a2 + b1 * b2, p2 = a1 * a1 + b1 * b1 - a2 * a2 - b2 * b2;
    const double q1 = c1 * c2, q2 = c1 * c1 - c2 * c2;
    const double pp = p1 * p1 + p2 * p2;
    if (pp < 1e-9) return std::nullopt;
    const double numerator = -(p1 * q1 + p2 * q2);
    const double u = numerator / pp;
    return FocalEvidence{u > 0 ? scale / std::sqrt(u) : 0.0, numerator, pp};
}

void FocalEstimator::Add(const cv::Matx33d& h, const Intrinsics& k) {
    if (!k.Valid()) return;
    if (scale_ != k.width) Reset();
    scale_ = k.width;
    const auto e = FocalFromHomography(h, k.cx, k.cy, k.width);
    if (!e || !std::isfinite(e->numerator) || e->weight < kMinViewWeight) return;
    if (views_.size() == kMaxViews) views_.erase(views_.begin());
    views_.push_back({e->numerator / e->weight, e->weight});
    Settle();
}

void FocalEstimator::Settle() {
    // The least-squares estimate over the views kept: their mean u, each by its weight.
    double total = 0, sum = 0;
    for (const auto& v : views_) total += v.weight, sum += v.u * v.weight;
    const double u = sum / total;
    if (!(u > 0)) return;
    // u goes with 1 / f^2: a focal length within kAgreeing of the estimate's is a u within
    // (1 +- kAgreeing)^-2 of it.
    const double lo = u / ((1 + kAgreeing) * (1 + kAgreeing));
    const double hi = u / ((1 - kAgreeing) * (1 - kAgreeing));
    double agreeing = 0;
    for (const auto& v : views_)
        if (v.u >= lo && v.u <= hi) agreeing += v.weight;
    const double fov = FovOf(scale_ / std::sqrt(u), scale_);
    const bool agreed = int(views_.size()) >= kReadyViews && total >= kReadyWeight &&
                        agreeing >= kAgreeingShare * total && fov >= kMinFov && fov <= kMaxFov;
    // Once settled, a spell of views that disagree (points slipping under a cover) keeps the
    // estimate: switching the followed targets between lens and no lens moves their outlines.
    if (agreed || !ready_) u_ = u;
    ready_ = ready_ || agreed;
}

void FocalEstimator::Reset() {
    views_.clear();
    scale_ = 0;
    u_ = 0;
    ready_ = false;
}

bool FocalEstimator::Ready() const {
    return ready_;
}

double FocalEstimator::Focal() const {
    return u_ > 0 ? scale_ / std::sqrt(u_) : 0;
}

Intrinsics FocalEstimator::Apply(const Intrinsics& given) const {
    if (given.calibrated || !Ready() || given.width != scale_) return given;
    Intrinsics k = given;
    k.fx = k.fy = Focal();
    return k;
}

}  // namespace platform::ar
