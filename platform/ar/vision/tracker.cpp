#include "platform/ar/vision/tracker.h"

#include <algorithm>
#include <cmath>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "engine/core/log.h"
#include "engine/core/profiler.h"
#include "platform/ar/vision/features.h"
#include "platform/ar/vision/image_file.h"

namespace platform::ar {
namespace {

const cv::Size kFlowWindow(17, 17);
constexpr int kFlowLevels = 3;
constexpr double kPredictPixels =
    8.0;  // mean corner motion over a frame above which motion is predicted
constexpr double kSteadyShare = 0.5;   // of the last motion the one before may miss it by
constexpr double kFastDegrees = 4.0;   // in-plane turn over a frame counted as fast motion
constexpr int kSteadyTurns = 2;        // frames in a row turning about alike: a steady turn
constexpr double kFastShare = 0.06;    // ...and corner motion, of the frame's width + height
constexpr double kPartialShare = 0.9;  // of its outline inside the frame: a label partly out
constexpr double kSmallShare = 0.08;   // of the frame: a small label
constexpr double kSlantSqueeze = 0.5;  // of the other axis, for a label seen at a slant
constexpr double kSoonGain = 1.25;     // more matches the look on the next frame must bring
// Area since the seed that calls for a new look: a label coming nearer drifts as its points,
// found at the seed's scale, spread out; one going away loses detail more slowly.
constexpr double kGrowth = 1.35, kShrink = 0.6;

double Ms(int64 from) {
    return double(cv::getTickCount() - from) * 1000.0 / cv::getTickFrequency();
}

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
    std::vector<std::shared_ptr<const Anchor>> anchors(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        results[i].name = targets[i]->name;
        results[i].model = targets[i].get();
        const auto& old = detector_.targets();
        for (std::size_t j = 0; j < old.size(); ++j)
            if (old[j] == targets[i]) {
                tracks[i] = std::move(tracks_[j]);
                results[i] = results_[j];
                anchors[i] = anchors_[j];
            }
        if (!anchors[i] && settings_.anchor && !targets[i]->geometry.band) {
            // The picture lies beside the data set; without it the target is followed as before.
            const cv::Mat picture = ReadImageFile(targets[i]->imagePath);
            if (picture.empty())
                engine::Log::Warning("Tracker: the picture of target '" + targets[i]->name +
                                     "' cannot be read from '" + targets[i]->imagePath +
                                     "'; it is followed without it");
            anchors[i] = std::make_shared<const Anchor>(picture, targets[i]->geometry,
                                                        settings_.anchorSettings);
        }
    }
    tracks_ = std::move(tracks);
    anchors_ = std::move(anchors);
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
    focal_.Reset();
}

cv::Rect Tracker::Region(int target, const cv::Size& size) const {
    const auto& c = results_[target].corners;
    cv::Rect r = cv::boundingRect(std::vector<cv::Point2f>(c.begin(), c.end()));
    const int mx = r.width / 3 + 16, my = r.height / 3 + 16;
    r = cv::Rect(r.x - mx, r.y - my, r.width + 2 * mx, r.height + 2 * my);
    return r & cv::Rect(0, 0, size.width, size.height);
}

cv::Rect Tracker::Band(int turn, const cv::Size& size) const {
    const int bands = std::max(1, settings_.followedBands);
    if (bands == 1) return cv::Rect(0, 0, size.width, size.height);
    // Overlapping by a quarter of a band on each side, so a label on a border is whole in one.
    const int i = turn % bands, width = size.width / bands, overlap = width / 4;
    const int x0 = std::max(0, i * width - overlap);
    const int x1 = std::min(size.width, (i + 1) * width + overlap);
    return cv::Rect(x0, 0, x1 - x0, size.height);
}

double Tracker::VisibleArea(const Corners& c, const cv::Size& size) const {
    const std::vector<cv::Point2f> quad(c.begin(), c.end());
    const std::vector<cv::Point2f> frame{{0, 0},
                                         {float(size.width), 0},
                                         {float(size.width), float(size.height)},
                                         {0, float(size.height)}};
    std::vector<cv::Point2f> overlap;
    return std::abs(cv::intersectConvexConvex(quad, frame, overlap));
}

std::optional<Tracker::Held> Tracker::HoldToPicture(int target, const cv::Matx33d& homography,
                                                    const Intrinsics& k) const {
    const auto& anchor = anchors_[target];
    if (!anchor || anchor->empty() || anchorImages_.empty()) return std::nullopt;
    engine::profile::Zone zone("anchor", "tracker");
    const auto fit = anchor->Refine(anchorImages_, fromFull_.inv() * homography);
    if (!fit) return std::nullopt;
    const cv::Matx33d held = fromFull_ * fit->homography;
    const auto& geometry = detector_.targets()[target]->geometry;
    const auto pose = PoseFromHomography(held, geometry, k);
    if (!pose) return std::nullopt;
    return Held{held, *pose, MapCorners(held, geometry)};
}

void Tracker::Seed(int target, const Detection& d, const cv::Mat& grey, const Intrinsics& k,
                   bool followed) {
    Track& t = tracks_[target];
    const int refreshAfter = t.active ? t.refreshAfter : 0;
    const bool settled = t.active;
    const Track old = followed ? std::move(t) : Track{};
    t = Track{};
    t.active = true;
    t.settled = settled;
    if (followed) {
        // How the track turned goes on across a re-detection: a roll is re-detected every few
        // frames, and would otherwise never be seen as steady.
        t.turnBefore = old.turnBefore;
        t.steadyTurns = old.steadyTurns;
    }
    if (followed && old.steadyTurns >= kSteadyTurns) {
        // Followed up to this frame in a steady fast turn: the motion over the frames before
        // still foretells the next one, and a fast roll goes on being fast (re-detected every
        // few frames, it would otherwise start each time from no motion, and lose its points on
        // the frame after). A shaking hand's motion foretells nothing and is not kept.
        // The outlines before are placed so that they lead to the new one by the motion the
        // track saw over the last frames: the detection's correction is not motion.
        const auto back = [&](const Corners& from, const Corners& to, const Corners& c) {
            const cv::Mat motion = cv::getPerspectiveTransform(from.data(), to.data());
            std::vector<cv::Point2f> p(c.begin(), c.end());
            cv::perspectiveTransform(p, p, motion.inv());
            return Corners{p[0], p[1], p[2], p[3]};
        };
        if (old.hasPrevious) {
            t.previousCorners = back(old.previousCorners, results_[target].corners, d.corners);
            if (old.hasOlder)
                t.olderCorners = back(old.olderCorners, old.previousCorners, t.previousCorners);
        }
        t.hasPrevious = old.hasPrevious;
        t.hasOlder = old.hasOlder;
        t.lastTurn = old.lastTurn;
    }
    t.pose = d.pose;
    t.planar = d.planar;
    t.homography = d.homography;
    t.measured = cv::Matx33d::zeros();
    if (d.planar && !d.imagePoints.empty()) {
        std::vector<cv::Point2f> plane;
        for (const auto& p : d.modelPoints) plane.emplace_back(p.x, p.y);
        const cv::Mat h = cv::findHomography(plane, d.imagePoints, 0);
        if (!h.empty()) t.measured = cv::Matx33d(h);
    }
    t.seedInliers = d.inliers;
    Corners corners = d.corners;
    if (t.planar && settings_.anchor && settings_.anchorDetections) {
        // A detection's homography rests on descriptor matches a few pixels off each (more on a
        // small or slanted label): the picture places it better.
        if (const auto held = HoldToPicture(target, t.homography, k)) {
            t.homography = held->homography;
            t.measured = held->homography;
            t.pose = held->pose;
            t.held = true;
            corners = held->corners;
        }
    }
    // A first detection is often made on little of the label (small, entering, at a slant):
    // look again soon (on the next frame when it is small or partly out of the frame), then less
    // and less often.
    const double area =
        std::abs(cv::contourArea(std::vector<cv::Point2f>(d.corners.begin(), d.corners.end())));
    const double visible = VisibleArea(d.corners, grey.size());
    const bool partial = visible < kPartialShare * area || visible < kSmallShare * grey.total();
    t.refreshAfter = refreshAfter > 0 ? std::min(settings_.refreshInterval, 2 * refreshAfter)
                                      : (partial ? 1 : settings_.firstRefresh);
    // Half the points from the detection's correspondences (exact model positions), evenly
    // thinned; the rest strong corners inside the outline, placed on the model.
    const int budget = settings_.maxTrackPoints;
    const int fromDetection = std::min(int(d.imagePoints.size()), budget / 2);
    const double step = double(d.imagePoints.size()) / std::max(1, fromDetection);
    for (int i = 0; i < fromDetection; ++i) {
        const int j = int(i * step);
        t.image.push_back(d.imagePoints[j]);
        t.model.push_back(d.modelPoints[j]);
    }
    auto& r = results_[target];
    r.pose = t.pose;
    r.corners = corners;
    t.seeded = int(t.image.size());
    TopUp(target, grey, k);
    t.seeded = int(t.image.size());
    t.seededArea = VisibleArea(d.corners, grey.size());
    r.points = t.seeded;
}

void Tracker::TopUp(int target, const cv::Mat& grey, const Intrinsics& k) {
    Track& t = tracks_[target];
    const int wanted = settings_.maxTrackPoints - int(t.image.size());
    if (wanted < settings_.maxTrackPoints / 4) return;
    // Corners on a flat label are searched at half resolution (the flow pyramid's next level):
    // four times cheaper, and the flow follows each from where it is found at full resolution.
    // A bottle's points are placed by a ray through their pixel, which wants it exact.
    const bool half = t.planar && !half_.empty() && std::abs(2 * half_.cols - grey.cols) <= 1 &&
                      std::abs(2 * half_.rows - grey.rows) <= 1;
    const cv::Mat& search = half ? half_ : grey;
    const float s = half ? 0.5f : 1.0f;
    Corners corners = results_[target].corners;
    for (auto& c : corners) c *= s;
    const cv::Rect box =
        cv::boundingRect(Outline(corners)) & cv::Rect(0, 0, search.cols, search.rows);
    if (box.width < 16 * s || box.height < 16 * s) return;
    cv::Mat mask = cv::Mat::zeros(box.size(), CV_8U);
    std::vector<cv::Point> outline = Outline(corners);
    for (auto& p : outline) p -= box.tl();
    cv::fillConvexPoly(mask, outline, cv::Scalar(255));
    cv::erode(mask, mask, cv::Mat(), cv::Point(-1, -1), half ? 2 : 4);
    // Not on top of points already followed.
    for (const auto& p : t.image)
        cv::circle(mask, cv::Point(cvRound(p.x * s), cvRound(p.y * s)) - box.tl(), half ? 3 : 6,
                   cv::Scalar(0), -1);
    std::vector<cv::Point2f> found;
    cv::goodFeaturesToTrack(search(box), found, wanted, 0.01, half ? 4 : 7, mask, half ? 3 : 5);
    for (auto& p : found) p = (p + cv::Point2f(box.tl())) / s;
    const auto& geometry = detector_.targets()[target]->geometry;
    const cv::Matx33d toModel = t.planar ? t.homography.inv() : cv::Matx33d::eye();
    for (const auto& p : found) {
        if (t.planar) {
            const cv::Vec3d m = toModel * cv::Vec3d(p.x, p.y, 1.0);
            if (std::abs(m[2]) < 1e-12) continue;
            const double x = m[0] / m[2], y = m[1] / m[2];
            if (std::abs(x) > 0.5 * geometry.width || std::abs(y) > 0.5 * geometry.height) continue;
            t.image.push_back(p);
            t.model.emplace_back(float(x), float(y), 0.f);
            continue;
        }
        const cv::Vec3d ray((p.x - k.cx) / k.fx, (p.y - k.cy) / k.fy, 1.0);
        if (auto uv = geometry.Intersect(t.pose, ray)) {
            const auto m = geometry.ModelPoint(uv->x, uv->y);
            t.image.push_back(p);
            t.model.emplace_back(float(m.x), float(m.y), float(m.z));
        }
    }
}

bool TakeRedetection(const std::vector<cv::Point2f>& tracked,
                     const std::vector<cv::Point2f>& byTrack,
                     const std::vector<cv::Point2f>& byCandidate, double outlineShift,
                     double trackScore, double candidateScore, const TrackerSettings& settings) {
    if (tracked.empty() || byTrack.size() != tracked.size() || byCandidate.size() != tracked.size())
        return true;
    const auto median = [&](const std::vector<cv::Point2f>& predicted) {
        std::vector<double> e(tracked.size());
        for (std::size_t i = 0; i < e.size(); ++i) e[i] = cv::norm(predicted[i] - tracked[i]);
        std::nth_element(e.begin(), e.begin() + e.size() / 2, e.end());
        return e[e.size() / 2];
    };
    // Near the followed points: fresh points with no drift, unless the picture agrees with it less
    // (on a small label a few pixels inside it can be many at its corners).
    const bool nearPoints =
        median(byCandidate) <= std::max(2.0 * median(byTrack), settings.trackPixels);
    if (nearPoints && outlineShift <= settings.sameOutline)
        return candidateScore >= trackScore - settings.samePicture;
    return candidateScore > trackScore + settings.betterPicture;
}

bool Tracker::Better(int target, const Detection& d, const cv::Mat& grey,
                     const Intrinsics& k) const {
    const Track& t = tracks_[target];
    const std::vector<cv::Point3d> model(t.model.begin(), t.model.end());
    const auto byTrack =
        t.planar ? MapPoints(t.homography, t.model) : ProjectPoints(model, t.pose, k);
    const auto byCandidate =
        d.planar ? MapPoints(d.homography, t.model) : ProjectPoints(model, d.pose, k);
    const auto score = [&](const CvPose& pose, bool planar, const cv::Matx33d& h) {
        return detector_.PictureScore(grey, k, target, pose, planar ? &h : nullptr);
    };
    // How much of the label the re-detection's matches span: not across it, with no more
    // matches than the track was seeded with, is a label partly hidden (a hand over it); a
    // label coming nearer brings more. Only against a track a second look confirmed and moving
    // slowly: a first pose or one worn by a fast roll is what a re-detection is there to mend.
    const auto& g = detector_.targets()[target]->geometry;
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const auto& p : d.modelPoints) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    const bool across = x1 - x0 >= settings_.partialMatches * g.width &&
                        y1 - y0 >= settings_.partialMatches * g.height;
    const bool partial = !g.band && t.settled && !t.fast && !d.modelPoints.empty() && !across &&
                         d.inliers <= t.seedInliers;
    const double shift = partial ? MeanCornerError(d.corners, results_[target].corners) : -1.0;
    return TakeRedetection(t.image, byTrack, byCandidate, shift,
                           score(t.pose, t.planar, t.homography),
                           score(d.pose, d.planar, d.homography), settings_);
}

bool Tracker::Follow(int target, FlowPyramid& pyramid, const Intrinsics& k) {
    engine::profile::Zone zone("tracking", "tracker");
    Track& t = tracks_[target];
    if (previous_.empty() || t.image.size() < std::size_t(settings_.minTrackPoints)) return false;
    const auto& corners = results_[target].corners;
    // Predict the points by the outline's motion over the last frame (a steady roll or pan):
    // the flow then only corrects the prediction, so fast motion keeps its points.
    std::vector<cv::Point2f> next = t.image, back;
    int flags = 0;
    double moved = 0, missed = 0;
    if (t.hasPrevious)
        for (int c = 0; c < 4; ++c) {
            const cv::Point2f last = corners[c] - t.previousCorners[c];
            moved += 0.25 * cv::norm(last);
            if (t.hasOlder)
                missed += 0.25 * cv::norm(last - (t.previousCorners[c] - t.olderCorners[c]));
        }
    // Small motion (a shaking hand) is no steady velocity: the flow alone follows it. Nor, when
    // asked, is motion that goes back and forth: the motion before the last foretold the last one
    // badly, and the flow started from it would put the points further off than where they are.
    const bool steady = !settings_.steadyPrediction || !t.hasOlder || missed < kSteadyShare * moved;
    // The flow runs from the previous pyramid, or from the previous image turned by the
    // predicted motion in a steady fast turn: the flow follows a patch that shifts, and one
    // turning several degrees a frame comes back a pixel or two off, too far for the points' fit.
    FlowPyramid* from = &previous_;
    std::vector<cv::Point2f> start = t.image;  // the points in `from`
    if (moved > kPredictPixels && steady) {
        const cv::Matx33d motion =
            cv::getPerspectiveTransform(t.previousCorners.data(), corners.data());
        std::vector<cv::Point2f> predicted;
        cv::perspectiveTransform(t.image, predicted, cv::Mat(motion));
        bool sane = true;
        for (std::size_t i = 0; i < predicted.size() && sane; ++i)
            sane = std::isfinite(predicted[i].x) && std::isfinite(predicted[i].y) &&
                   cv::norm(predicted[i] - t.image[i]) < 0.25 * (k.width + k.height);
        if (sane) {
            next = predicted;
            flags = cv::OPTFLOW_USE_INITIAL_FLOW;
            if (t.steadyTurns >= kSteadyTurns) {
                const cv::Mat last = previous_.Image(0);
                cv::warpPerspective(last, turned_, motion, last.size(), cv::INTER_LINEAR,
                                    cv::BORDER_REPLICATE);
                turnedPyramid_.Build(turned_, kFlowWindow, kFlowLevels);
                from = &turnedPyramid_;
                start = predicted;
            }
        }
    }
    std::vector<unsigned char> status, statusBack;
    const cv::TermCriteria criteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.03);
    from->Cover(start);
    cv::calcOpticalFlowPyrLK(from->levels(), pyramid.levels(), start, next, status, cv::noArray(),
                             kFlowWindow, kFlowLevels, criteria, flags);
    // Back again only for the points found inside the frame: each point's flow is its own, so the
    // others are lost either way.
    std::vector<int> found;
    std::vector<cv::Point2f> ahead;
    for (std::size_t i = 0; i < next.size(); ++i)
        if (status[i] && next[i].x >= 0 && next[i].y >= 0 && next[i].x < k.width &&
            next[i].y < k.height) {
            found.push_back(int(i));
            ahead.push_back(next[i]);
            back.push_back(start[i]);
        }
    if (int(found.size()) < settings_.minTrackPoints) return false;
    pyramid.Cover(ahead);
    cv::calcOpticalFlowPyrLK(pyramid.levels(), from->levels(), ahead, back, statusBack,
                             cv::noArray(), kFlowWindow, kFlowLevels, criteria,
                             cv::OPTFLOW_USE_INITIAL_FLOW);
    std::vector<cv::Point2f> image;
    std::vector<cv::Point3f> model;
    for (std::size_t j = 0; j < found.size(); ++j) {
        const int i = found[j];
        if (!statusBack[j] || cv::norm(back[j] - start[i]) > 1.0) continue;
        image.push_back(next[i]);
        model.push_back(t.model[i]);
    }
    if (int(image.size()) < settings_.minTrackPoints) return false;

    const auto& geometry = detector_.targets()[target]->geometry;
    std::vector<cv::Point2f> keptImage;
    std::vector<cv::Point3f> keptModel;
    CvPose pose;
    Corners newCorners;
    cv::Matx33d homography, measured = cv::Matx33d::zeros();
    if (t.planar && !k.calibrated) {
        // A flat target under an unknown lens: the homography of the surviving points (robust, then
        // least squares on the points that agree); the outline from it, the pose from it and the
        // lens.
        std::vector<cv::Point2f> plane;
        for (const auto& p : model) plane.emplace_back(p.x, p.y);
        std::vector<unsigned char> mask;
        cv::Mat h =
            cv::findHomography(plane, image, cv::RANSAC, settings_.trackPixels, mask, 500, 0.99);
        if (h.empty()) return false;
        std::vector<cv::Point2f> keptPlane;
        for (std::size_t i = 0; i < image.size(); ++i)
            if (mask[i]) {
                keptImage.push_back(image[i]);
                keptModel.push_back(model[i]);
                keptPlane.push_back(plane[i]);
            }
        // (The robust fit ends with a least-squares refinement on the points it keeps.)
        if (int(keptImage.size()) < settings_.minTrackPoints) return false;
        homography = cv::Matx33d(h);
        const auto p = PoseFromHomography(homography, geometry, k);
        if (!p) return false;
        pose = *p;
        newCorners = MapCorners(homography, geometry);
    } else {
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
            // Many points disagree (a cover sliding in, a fast turn): a robust fit from the last
            // pose.
            PoseToVectors(t.pose, rvec, tvec);
            std::vector<int> inliers;
            if (!cv::solvePnPRansac(model, image, kMat, cv::noArray(), rvec, tvec, true, 100,
                                    float(settings_.trackPixels), 0.99, inliers))
                return false;
            cv::projectPoints(model, rvec, tvec, kMat, cv::noArray(), projected);
        }
        for (std::size_t i = 0; i < image.size(); ++i)
            if (cv::norm(projected[i] - image[i]) <= settings_.trackPixels) {
                keptImage.push_back(image[i]);
                keptModel.push_back(model[i]);
            }
        if (int(keptImage.size()) < settings_.minTrackPoints) return false;
        cv::solvePnPRefineLM(keptModel, keptImage, kMat, cv::noArray(), rvec, tvec);
        pose = PoseFromVectors(rvec, tvec);
        newCorners = ProjectCorners(geometry, pose, k);
        if (t.planar) homography = HomographyOfPose(pose, k);
    }
    if (t.planar) {
        // What the points say about the lens: their own homography (the one followed when no
        // lens is used; else a least-squares fit on the points the pose kept). The descriptor
        // matches alone are too few and too bunched for it once some are lost: their fit swung
        // from 31 to 2 degrees over frames where that of all the points stayed within 31-35.
        if (!k.calibrated) {
            measured = homography;
        } else if (keptModel.size() >= 12) {
            std::vector<cv::Point2f> plane;
            for (const auto& p : keptModel) plane.emplace_back(p.x, p.y);
            const cv::Mat h = cv::findHomography(plane, keptImage, 0);
            if (!h.empty()) measured = cv::Matx33d(h);
        }
    }
    bool held = false;
    if (t.planar && settings_.anchor) {
        // Held to the picture: the outline and pose from where the picture is, and the followed
        // points placed on the model anew from it, so the next frame's flow starts from there
        // and what it got wrong does not add up.
        if (const auto fit = HoldToPicture(target, homography, k)) {
            held = true;
            homography = fit->homography;
            measured = homography;
            pose = fit->pose;
            newCorners = fit->corners;
            const cv::Matx33d toModel = homography.inv();
            for (std::size_t i = 0; i < keptImage.size(); ++i) {
                const cv::Vec3d m = toModel * cv::Vec3d(keptImage[i].x, keptImage[i].y, 1.0);
                if (std::abs(m[2]) > 1e-12)
                    keptModel[i] = cv::Point3f(float(m[0] / m[2]), float(m[1] / m[2]), 0.f);
            }
        }
    }
    const cv::Vec3d normal = pose.rotation * geometry.ModelNormal(0.5, 0.5);
    if (pose.translation[2] <= 0 ||
        -normal.dot(pose.translation) / cv::norm(pose.translation) < 0.1 ||
        !PlausibleOutline(newCorners,
                          0.25 * settings_.detector.minAreaFraction * k.width * k.height))
        return false;
    const double keptShare = double(keptImage.size()) / double(t.image.size());
    t.image = std::move(keptImage);
    t.model = std::move(keptModel);
    t.pose = pose;
    t.homography = homography;
    t.measured = measured;
    t.held = held;
    // Fast motion (a quick roll or swing) wears the followed points out within a few frames.
    const auto angle = [](const Corners& c) {
        return std::atan2(c[1].y - c[0].y, c[1].x - c[0].x);
    };
    double turn = (angle(newCorners) - angle(corners)) * 180.0 / CV_PI;
    if (turn > 180) turn -= 360;
    if (turn < -180) turn += 360;
    double shift = 0;
    for (int c = 0; c < 4; ++c) shift += 0.25 * cv::norm(newCorners[c] - corners[c]);
    // Sustained: the same way as over the frame before (a shaking hand turns back and forth).
    const bool turning = std::abs(turn) > kFastDegrees && turn * t.lastTurn > 0;
    t.fast = turning || shift > kFastShare * (k.width + k.height);
    // ...unless asked to wait for the points to show it: a fast frame the flow followed well
    // needs no new look.
    if (settings_.fastKeptShare > 0 && keptShare >= settings_.fastKeptShare) t.fast = false;
    // A steady fast turn (a roll, not a shaking hand): about as much the same way as over the
    // frame before, frame after frame, so the next frame's turn can be foretold. (A hand turns
    // the same way by about as much over two frames now and then.)
    const bool steadyTurn = std::abs(turn) > kFastDegrees && turn * t.turnBefore > 0 &&
                            std::abs(turn - t.turnBefore) < kSteadyShare * std::abs(turn);
    t.steadyTurns = steadyTurn ? t.steadyTurns + 1 : 0;
    t.turnBefore = turn;
    t.lastTurn = std::abs(turn) > kFastDegrees ? turn : 0.0;
    t.olderCorners = t.previousCorners;
    t.hasOlder = t.hasPrevious;
    t.previousCorners = corners;
    t.hasPrevious = true;
    auto& r = results_[target];
    r.pose = pose;
    r.corners = newCorners;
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
    const cv::Mat full = ToGrey(image);
    cv::Mat grey = full;
    const double scale =
        std::min(1.0, double(settings_.workLongSide) / std::max(grey.cols, grey.rows));
    Intrinsics given = fullK;
    if (scale < 1) {
        cv::Mat small;
        // Bilinear: several times cheaper than area averaging at such ratios, and the flow and
        // the features are computed on smoothed pyramids anyway.
        cv::resize(grey, small, cv::Size(), scale, scale, cv::INTER_LINEAR);
        grey = small;
        given = fullK.Scaled(grey.cols, grey.rows);
    }
    const double resizeMs = Ms(begin);
    // cv::resize puts pixel centres at (q + 1/2) * scale - 1/2.
    fromFull_ = scale < 1
                    ? cv::Matx33d(scale, 0, 0.5 * scale - 0.5, 0, scale, 0.5 * scale - 0.5, 0, 0, 1)
                    : cv::Matx33d::eye();
    if (grey.size() != size_) {
        Reset();
        size_ = grey.size();
    }
    ++frame_;
    const int n = int(tracks_.size());
    // A lens nobody measured: the focal length the flat targets' homographies point to, once
    // they have said enough (until then flat targets are followed by their homography alone).
    Intrinsics k = focal_.Apply(given);
    k.calibrated = given.calibrated || focal_.Ready();

    int64 start = cv::getTickCount();
    const bool following =
        std::any_of(tracks_.begin(), tracks_.end(), [](const Track& t) { return t.active; });
    // Built into the buffers of the pyramid before last: the same sizes every frame, so no
    // allocation.
    // Derivatives are made as the flow needs them (FlowPyramid::Cover).
    FlowPyramid& pyramid = spare_;
    pyramid.Build(grey, kFlowWindow, kFlowLevels);
    half_ = pyramid.Image(1);
    // The picture is aligned on the working image's half (or the working image itself when the
    // image is larger), then on the image at its own resolution.
    anchorImages_.clear();
    if (settings_.anchor) {
        const double s = fromFull_(0, 0), o = fromFull_(0, 2);
        if (scale < 1)
            anchorImages_.push_back({grey, s, o});
        else if (!half_.empty())
            anchorImages_.push_back({half_, 0.5, 0.0});
        anchorImages_.push_back({full, 1.0, 0.0});
    }
    std::vector<bool> tracked(n, false), check(n, false);
    for (int i = 0; i < n; ++i) {
        if (!tracks_[i].active) continue;
        if (Follow(i, pyramid, k)) {
            tracked[i] = true;
            Track& t = tracks_[i];
            ++t.sinceRefresh;
            if (t.image.size() < settings_.topUpBelow * t.seeded) TopUp(i, grey, k);
            // A label seen much larger or smaller than when seeded (nearer, or further into the
            // frame) shows detail that the seeded points do not: detect again.
            const double area = VisibleArea(results_[i].corners, grey.size());
            const double growth = t.seededArea > 0 ? area / t.seededArea : 1.0;
            const bool due = t.sinceRefresh >= t.refreshAfter &&
                             !(settings_.heldSkipsRefresh && t.held && t.settled);
            check[i] = t.fast || due || t.image.size() < settings_.minSurvivors * t.seeded ||
                       growth > kGrowth || growth < kShrink;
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
        ++stats_.regions;
        auto d = detector_.DetectIn(grey, k, i, Region(i, grey.size()));
        // A re-detection replaces a followed pose only when it does not explain the followed
        // points worse (a detection on a blurred frame can be far off).
        // The look on the frame after a small first detection replaces it only with clearly more
        // of the label behind it: one frame later the view is nearly the same, and a detection
        // with about as many matches is as likely worse as better.
        const bool soon = tracked[i] && tracks_[i].refreshAfter <= 1;
        const bool gain = !soon || (d && d->inliers >= kSoonGain * tracks_[i].seedInliers);
        if (d && (!tracked[i] || (gain && Better(i, *d, grey, k)))) {
            Seed(i, *d, grey, k, tracked[i]);
            tracked[i] = true;
        } else if (tracked[i]) {
            Track& t = tracks_[i];
            t.settled = true;
            t.sinceRefresh = 0;
            t.refreshAfter = std::min(settings_.refreshInterval, 2 * t.refreshAfter);
            const double area = VisibleArea(results_[i].corners, grey.size());
            if (area > kGrowth * t.seededArea || area < kShrink * t.seededArea)
                t.seededArea = area;  // retry later
        }
    }
    stats_.regionMs = Ms(start);
    for (int i = 0; i < n; ++i) {
        auto& r = results_[i];
        if (tracked[i])
            r.status = TargetStatus::Tracked;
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
        cv::Rect band;
        if (anyTracked) {
            mask = cv::Mat(grey.size(), CV_8U, cv::Scalar(255));
            for (int i = 0; i < n; ++i)
                if (tracked[i])
                    cv::fillConvexPoly(mask, Outline(results_[i].corners), cv::Scalar(0));
            band = Band(int(frame_ / settings_.detectInterval), grey.size());
        }
        auto found = detector_.Detect(grey, k, tracked, mask, band);
        // Nothing followed and nothing found: a second look for a label at a strong slant, on
        // the frame squeezed along one axis, the other on the next frame. A label turned about
        // 60 degrees is foreshortened to about half along one axis; squeezed as much along the
        // other, it looks like a smaller label seen face on. Only while searching, and one look
        // a frame (half the frame's pixels): following costs nothing more, and a search frame
        // stays well below the plain detector's.
        if (found.empty() && !anyTracked && settings_.slantedLooks) {
            const cv::Vec2d squeeze = frame_ % 2 ? cv::Vec2d(1, kSlantSqueeze)   // turned
                                                 : cv::Vec2d(kSlantSqueeze, 1);  // tilted
            found = detector_.Detect(grey, k, tracked, mask, band, squeeze);
        }
        for (const auto& d : found) {
            Seed(d.target, d, grey, k);
            tracked[d.target] = true;
            results_[d.target].status = TargetStatus::Detected;
        }
    }
    // Every flat target followed since a second look tells something about the lens.
    if (!given.calibrated)
        for (int i = 0; i < n; ++i)
            if (tracked[i] && tracks_[i].planar && tracks_[i].settled &&
                tracks_[i].measured(2, 2) != 0)
                focal_.Add(tracks_[i].measured, given);
    stats_.detectMs = Ms(start) + (following ? 0.0 : followMs + resizeMs);
    std::swap(previous_, spare_);
    const Intrinsics used = focal_.Apply(given);
    intrinsics_ = scale < 1 ? used.Scaled(fullK.width, fullK.height) : used;
    // Poses with the lens as now estimated; outlines in the image's own pixels.
    const cv::Matx33d toFull = fromFull_.inv();
    output_ = results_;
    for (int i = 0; i < n; ++i) {
        if (!IsFound(output_[i].status)) continue;
        const Track& t = tracks_[i];
        const auto& geometry = detector_.targets()[i]->geometry;
        if (t.planar) {
            const cv::Matx33d h = toFull * t.homography;
            output_[i].corners = MapCorners(h, geometry);
            if (auto pose = PoseFromHomography(h, geometry, intrinsics_)) output_[i].pose = *pose;
        } else {
            output_[i].corners = ProjectCorners(geometry, output_[i].pose, intrinsics_);
        }
    }
    return output_;
}

}  // namespace platform::ar
