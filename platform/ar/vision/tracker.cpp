#include "platform/ar/vision/tracker.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <algorithm>
#include <cmath>

#include "platform/ar/vision/features.h"
#include "engine/core/profiler.h"

namespace platform::ar {
namespace {

const cv::Size kFlowWindow(17, 17);
constexpr int kFlowLevels = 3;

double Ms(int64 from) { return double(cv::getTickCount() - from) * 1000.0 / cv::getTickFrequency(); }

std::vector<cv::Point> Outline(const Corners& c) {
    std::vector<cv::Point> p;
    for (const auto& q : c) p.emplace_back(cvRound(q.x), cvRound(q.y));
    return p;
}

}  // namespace

Tracker::Tracker(TrackerSettings settings) : settings_(settings), detector_(settings.detector) {}

void Tracker::SetTargets(std::vector<std::shared_ptr<const TargetModel>> targets) {
    std::vector<Track> tracks(targets.size());
    std::vector<TargetResult> results(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        results[i].name = targets[i]->name;
        results[i].model = targets[i].get();
        const auto& old = detector_.targets();
        for (std::size_t j = 0; j < old.size(); ++j)
            if (old[j] == targets[i]) {
                tracks[i] = std::move(tracks_[j]);
                results[i] = results_[j];
            }
    }
    tracks_ = std::move(tracks);
    results_ = std::move(results);
    output_ = results_;
    detector_.SetTargets(std::move(targets));
}

const std::vector<std::shared_ptr<const TargetModel>>& Tracker::targets() const {
    return detector_.targets();
}

void Tracker::Reset() {
    for (auto& t : tracks_) t = Track{};
    for (auto& r : results_) {
        r.status = TargetStatus::NoPose;
        r.points = 0;
    }
    output_ = results_;
    previous_.clear();
}

cv::Rect Tracker::Region(int target, const cv::Size& size) const {
    const auto& c = results_[target].corners;
    cv::Rect r = cv::boundingRect(std::vector<cv::Point2f>(c.begin(), c.end()));
    const int mx = r.width / 3 + 16, my = r.height / 3 + 16;
    r = cv::Rect(r.x - mx, r.y - my, r.width + 2 * mx, r.height + 2 * my);
    return r & cv::Rect(0, 0, size.width, size.height);
}

void Tracker::Seed(int target, const Detection& d, const cv::Mat& grey, const Intrinsics& k) {
    Track& t = tracks_[target];
    t = Track{};
    t.active = true;
    t.pose = d.pose;
    // Half the points from the detection's correspondences (exact model positions), evenly
    // thinned; the rest strong corners inside the outline, placed on the model through the pose.
    const int budget = settings_.maxTrackPoints;
    const int fromDetection = std::min(int(d.imagePoints.size()), budget / 2);
    const double step = double(d.imagePoints.size()) / std::max(1, fromDetection);
    for (int i = 0; i < fromDetection; ++i) {
        const int j = int(i * step);
        t.image.push_back(d.imagePoints[j]);
        t.model.push_back(d.modelPoints[j]);
    }
    cv::Mat mask = cv::Mat::zeros(grey.size(), CV_8U);
    cv::fillConvexPoly(mask, Outline(d.corners), cv::Scalar(255));
    cv::erode(mask, mask, cv::Mat(), cv::Point(-1, -1), 4);
    std::vector<cv::Point2f> corners;
    cv::goodFeaturesToTrack(grey, corners, budget - fromDetection, 0.01, 7, mask, 5);
    const auto& geometry = detector_.targets()[target]->geometry;
    for (const auto& p : corners) {
        const cv::Vec3d ray((p.x - k.cx) / k.fx, (p.y - k.cy) / k.fy, 1.0);
        if (auto uv = geometry.Intersect(d.pose, ray)) {
            const auto m = geometry.ModelPoint(uv->x, uv->y);
            t.image.push_back(p);
            t.model.emplace_back(float(m.x), float(m.y), float(m.z));
        }
    }
    t.seeded = int(t.image.size());
    t.seededArea = std::abs(cv::contourArea(std::vector<cv::Point2f>(d.corners.begin(), d.corners.end())));
    auto& r = results_[target];
    r.pose = d.pose;
    r.corners = d.corners;
    r.points = t.seeded;
}

bool Tracker::Follow(int target, const std::vector<cv::Mat>& pyramid, const Intrinsics& k) {
    engine::profile::Zone zone("tracking", "tracker");
    Track& t = tracks_[target];
    if (previous_.empty() || t.image.size() < std::size_t(settings_.minTrackPoints)) return false;
    std::vector<cv::Point2f> next, back;
    std::vector<unsigned char> status, statusBack;
    std::vector<float> err;
    const cv::TermCriteria criteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03);
    cv::calcOpticalFlowPyrLK(previous_, pyramid, t.image, next, status, err, kFlowWindow, kFlowLevels,
                             criteria);
    cv::calcOpticalFlowPyrLK(pyramid, previous_, next, back, statusBack, err, kFlowWindow, kFlowLevels,
                             criteria);
    std::vector<cv::Point2f> image;
    std::vector<cv::Point3f> model;
    for (std::size_t i = 0; i < next.size(); ++i) {
        if (!status[i] || !statusBack[i] || cv::norm(back[i] - t.image[i]) > 1.0) continue;
        if (next[i].x < 0 || next[i].y < 0 || next[i].x >= k.width || next[i].y >= k.height) continue;
        image.push_back(next[i]);
        model.push_back(t.model[i]);
    }
    if (int(image.size()) < settings_.minTrackPoints) return false;

    const cv::Mat kMat(k.Matrix());
    cv::Mat rvec, tvec;
    PoseToVectors(t.pose, rvec, tvec);
    cv::solvePnPRefineLM(model, image, kMat, cv::noArray(), rvec, tvec);
    std::vector<cv::Point2f> projected;
    cv::projectPoints(model, rvec, tvec, kMat, cv::noArray(), projected);
    int bad = 0;
    for (std::size_t i = 0; i < image.size(); ++i)
        if (cv::norm(projected[i] - image[i]) > settings_.trackPixels) ++bad;
    if (bad * 5 > int(image.size())) {
        // Many points disagree (a cover sliding in, a fast turn): a robust fit from the last pose.
        PoseToVectors(t.pose, rvec, tvec);
        std::vector<int> inliers;
        if (!cv::solvePnPRansac(model, image, kMat, cv::noArray(), rvec, tvec, true, 100,
                                float(settings_.trackPixels), 0.99, inliers))
            return false;
        cv::projectPoints(model, rvec, tvec, kMat, cv::noArray(), projected);
    }
    std::vector<cv::Point2f> keptImage;
    std::vector<cv::Point3f> keptModel;
    for (std::size_t i = 0; i < image.size(); ++i)
        if (cv::norm(projected[i] - image[i]) <= settings_.trackPixels) {
            keptImage.push_back(image[i]);
            keptModel.push_back(model[i]);
        }
    if (int(keptImage.size()) < settings_.minTrackPoints) return false;
    cv::solvePnPRefineLM(keptModel, keptImage, kMat, cv::noArray(), rvec, tvec);

    const CvPose pose = PoseFromVectors(rvec, tvec);
    const auto& geometry = detector_.targets()[target]->geometry;
    const Corners corners = ProjectCorners(geometry, pose, k);
    const cv::Vec3d normal = pose.rotation * geometry.ModelNormal(0.5, 0.5);
    if (pose.translation[2] <= 0 || -normal.dot(pose.translation) / cv::norm(pose.translation) < 0.1 ||
        !PlausibleOutline(corners, 0.25 * settings_.detector.minAreaFraction * k.width * k.height))
        return false;
    t.image = std::move(keptImage);
    t.model = std::move(keptModel);
    t.pose = pose;
    auto& r = results_[target];
    r.pose = pose;
    r.corners = corners;
    r.points = int(t.image.size());
    return true;
}

const std::vector<TargetResult>& Tracker::Process(const cv::Mat& image, const Intrinsics& fullK) {
    stats_ = {};
    if (image.empty()) {
        Reset();
        output_ = results_;
        return output_;
    }
    const int64 begin = cv::getTickCount();
    // Large images are tracked at a working size (the pose is the same; corners are given back
    // in the image's own pixels).
    cv::Mat grey = ToGrey(image);
    const double scale = std::min(1.0, double(settings_.workLongSide) / std::max(grey.cols, grey.rows));
    Intrinsics k = fullK;
    if (scale < 1) {
        cv::Mat small;
        // Bilinear: several times cheaper than area averaging at such ratios, and the flow and
        // the features are computed on smoothed pyramids anyway.
        cv::resize(grey, small, cv::Size(), scale, scale, cv::INTER_LINEAR);
        grey = small;
        k = fullK.Scaled(grey.cols, grey.rows);
    }
    const double resizeMs = Ms(begin);
    if (grey.size() != size_) {
        Reset();
        size_ = grey.size();
    }
    ++frame_;
    const int n = int(tracks_.size());

    int64 start = cv::getTickCount();
    const bool following = std::any_of(tracks_.begin(), tracks_.end(), [](const Track& t) { return t.active; });
    std::vector<cv::Mat> pyramid;
    cv::buildOpticalFlowPyramid(grey, pyramid, kFlowWindow, kFlowLevels);
    std::vector<bool> tracked(n, false), check(n, false);
    for (int i = 0; i < n; ++i) {
        if (!tracks_[i].active) continue;
        if (Follow(i, pyramid, k)) {
            tracked[i] = true;
            Track& t = tracks_[i];
            ++t.sinceRefresh;
            // A label seen much larger or smaller than when seeded shows detail (and the error of
            // its first pose) that the seeded points do not: detect again.
            const double area =
                std::abs(cv::contourArea(std::vector<cv::Point2f>(results_[i].corners.begin(), results_[i].corners.end())));
            const double growth = t.seededArea > 0 ? area / t.seededArea : 1.0;
            check[i] = t.sinceRefresh >= settings_.refreshInterval ||
                       t.image.size() < settings_.minSurvivors * t.seeded || growth > 1.6 || growth < 0.6;
        } else {
            tracks_[i].active = false;
            check[i] = true;  // try to catch it again where it was
        }
    }
    // With nothing to follow the pyramid only serves the next frame: it counts as detection.
    const double followMs = Ms(start);
    if (following) stats_.trackMs = followMs + resizeMs;

    start = cv::getTickCount();
    for (int i = 0; i < n; ++i) {
        if (!check[i]) continue;
        if (auto d = detector_.DetectIn(grey, k, i, Region(i, grey.size()))) {
            Seed(i, *d, grey, k);
            tracked[i] = true;
        } else if (tracked[i]) {
            tracks_[i].sinceRefresh = settings_.refreshInterval / 2;  // retry a little later
        }
    }
    for (int i = 0; i < n; ++i) {
        auto& r = results_[i];
        if (tracked[i]) r.status = TargetStatus::Tracked;
        else {
            r.status = TargetStatus::NoPose;
            r.points = 0;
        }
    }
    const bool anyTracked = std::find(tracked.begin(), tracked.end(), true) != tracked.end();
    const bool anyMissing = std::find(tracked.begin(), tracked.end(), false) != tracked.end();
    if (anyMissing && (!anyTracked || frame_ % settings_.detectInterval == 0)) {
        stats_.fullDetection = true;
        cv::Mat mask;
        if (anyTracked) {
            mask = cv::Mat(grey.size(), CV_8U, cv::Scalar(255));
            for (int i = 0; i < n; ++i)
                if (tracked[i]) cv::fillConvexPoly(mask, Outline(results_[i].corners), cv::Scalar(0));
        }
        for (const auto& d : detector_.Detect(grey, k, tracked, mask)) {
            Seed(d.target, d, grey, k);
            results_[d.target].status = TargetStatus::Detected;
        }
    }
    stats_.detectMs = Ms(start) + (following ? 0.0 : followMs + resizeMs);
    previous_ = std::move(pyramid);
    output_ = results_;
    for (std::size_t i = 0; i < output_.size(); ++i)
        if (IsFound(output_[i].status))
            output_[i].corners = ProjectCorners(detector_.targets()[i]->geometry, output_[i].pose, fullK);
    return output_;
}

}  // namespace platform::ar
