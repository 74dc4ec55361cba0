/*
 * Finds each target from scratch in every frame, as a baseline to time against. SetTargets must
 * come first: it fills three lists that share one index, the targets, their row ids and their
 * results. Process extracts the frame's features once, then matches and fits each target
 * separately, overwriting the results it returns by reference.
 */
#include "bench/ar/plain_detector.h"

#include <numeric>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/features.h"
#include "platform/ar/vision/matcher.h"

namespace bench::ar {
using namespace platform::ar;

void PlainDetector::SetTargets(std::vector<std::shared_ptr<const TargetModel>> targets) {
    targets_ = std::move(targets);
    rowIds_.clear();
    results_.clear();
    for (const auto& t : targets_) {
        // Each row its own id: the matcher's "other" distance is then the second nearest.
        std::vector<int> ids(t->features.descriptors.rows);
        std::iota(ids.begin(), ids.end(), 0);
        rowIds_.push_back(std::move(ids));
        TargetResult r;
        r.name = t->name;
        // A bare pointer, kept alive by the shared pointer in targets_ until the next SetTargets.
        r.model = t.get();
        results_.push_back(r);
    }
}

const std::vector<TargetResult>& PlainDetector::Process(const cv::Mat& image) {
    const int64 start = cv::getTickCount();
    const cv::Mat grey = ToGrey(image);
    const DetectorSettings settings;
    // Shrinks large frames but never enlarges small ones.
    const double scale =
        std::min(1.0, double(settings.detectLongSide) / std::max(grey.cols, grey.rows));
    cv::Mat small = grey;
    if (scale < 1) cv::resize(grey, small, cv::Size(), scale, scale, cv::INTER_AREA);
    const FeatureSet f = ExtractFeatures(small, settings.maxFrameFeatures);
    for (std::size_t t = 0; t < targets_.size(); ++t) {
        auto& r = results_[t];
        // Set before any early exit, so a target that fails a step reads as not found. Its corners
        // may then be left over or rejected, and count only when the status is Detected.
        r.status = TargetStatus::NoPose;
        const auto& model = *targets_[t];
        if (f.descriptors.empty()) continue;
        const auto matches = MatchNearest(f.descriptors, model.features.descriptors, rowIds_[t]);
        std::vector<cv::Point2f> from, to;
        for (int q = 0; q < int(matches.size()); ++q) {
            const auto& m = matches[q];
            // A negative train means no match. With a ratio of 0.8, distances 30 and 40 pass since
            // 30 < 32; two equally near rows fail at any ratio up to 1, even at distance 0.
            if (m.train < 0 || m.distance >= settings.ratio * m.otherDistance) continue;
            const auto& uv = model.features.uv[m.train];
            from.emplace_back(uv.x * model.imageSize.width, uv.y * model.imageSize.height);
            // Dividing by scale returns to full-frame pixels, the unit in which RANSAC's threshold
            // and the corners are then measured.
            to.emplace_back(float(f.keypoints[q].pt.x / scale), float(f.keypoints[q].pt.y / scale));
        }
        // Fewer matches than the required inliers can't succeed, so RANSAC is skipped.
        if (int(from.size()) < settings.minInliers) continue;
        std::vector<unsigned char> mask;
        const cv::Mat h =
            cv::findHomography(from, to, cv::RANSAC, settings.ransacPixels, mask, 2000, 0.995);
        if (h.empty() || cv::countNonZero(mask) < settings.minInliers) continue;
        const float w = float(model.imageSize.width), hh = float(model.imageSize.height);
        std::vector<cv::Point2f> corners{{0, 0}, {w, 0}, {w, hh}, {0, hh}}, mapped;
        cv::perspectiveTransform(corners, mapped, h);
        for (int i = 0; i < 4; ++i) r.corners[i] = mapped[i];
        // A homography with enough inliers can still map the corners to a folded or tiny shape, so
        // the outline is checked before the target counts as detected.
        if (!PlausibleOutline(r.corners, settings.minAreaFraction * grey.cols * grey.rows))
            continue;
        r.status = TargetStatus::Detected;
    }
    // Covers the whole call, from grey conversion to the last target.
    lastMs_ = double(cv::getTickCount() - start) * 1000.0 / cv::getTickFrequency();
    return results_;
}

}  // namespace bench::ar
