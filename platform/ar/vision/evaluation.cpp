/*
 * Scores tracker output against known label positions by folding each frame into running totals,
 * from which means and maxima are computed on request. Evaluator::Add must see the frames in
 * order, because entered_ and waiting_ carry each label's entry state from one frame to the next.
 * Finish then turns entries still waiting into misses, so missedEntries is complete only after it.
 * Merge pools the totals of separate runs.
 */
#include "platform/ar/vision/evaluation.h"

#include <algorithm>
#include <numeric>
#include <opencv2/imgproc.hpp>

namespace platform::ar {

int Evaluation::MaxEntryDelay() const {
    return entryDelays.empty() ? 0 : *std::max_element(entryDelays.begin(), entryDelays.end());
}

double Evaluation::MeanError() const {
    return errors.empty() ? 0 : std::accumulate(errors.begin(), errors.end(), 0.0) / errors.size();
}

void Evaluation::Merge(const Evaluation& o) {
    frames += o.frames;
    framesFound += o.framesFound;
    // The earlier run's index wins; the other's is taken only while this one is still -1.
    if (firstDetection < 0) firstDetection = o.firstDetection;
    eligible += o.eligible;
    successes += o.successes;
    emptyFrames += o.emptyFrames;
    falsePositiveFrames += o.falsePositiveFrames;
    wrongTarget += o.wrongTarget;
    entryDelays.insert(entryDelays.end(), o.entryDelays.begin(), o.entryDelays.end());
    missedEntries += o.missedEntries;
    errors.insert(errors.end(), o.errors.begin(), o.errors.end());
    detectMs += o.detectMs;
    trackMs += o.trackMs;
    detectFrames += o.detectFrames;
    trackFrames += o.trackFrames;
}

std::map<std::string, double> Evaluator::Add(const Frame& frame,
                                             const std::vector<TargetResult>& results,
                                             const FrameStats& stats) {
    std::map<std::string, double> errors;
    ++eval_.frames;
    const bool anyFound = std::any_of(results.begin(), results.end(),
                                      [](const TargetResult& r) { return IsFound(r.status); });
    if (anyFound) {
        ++eval_.framesFound;
        if (eval_.firstDetection < 0) eval_.firstDetection = frame.index;
    }
    // The frame's whole time goes to one bucket, so a full detection's tracking time counts as
    // detection. A frame with neither adds to no mean.
    if (stats.fullDetection) {
        eval_.detectMs += stats.detectMs + stats.trackMs;
        ++eval_.detectFrames;
    } else if (stats.trackMs > 0) {
        eval_.trackMs += stats.trackMs + stats.detectMs;
        ++eval_.trackFrames;
    }
    // Frames without truth count only towards frames found and timing.
    if (!frame.truth) return errors;

    const auto& truth = frame.truth->targets;
    const bool labelInView =
        std::any_of(truth.begin(), truth.end(), [](const TruthTarget& t) { return t.inView; });
    if (!labelInView) {
        ++eval_.emptyFrames;
        if (anyFound) ++eval_.falsePositiveFrames;
    }
    for (const auto& r : results) {
        if (!IsFound(r.status)) continue;
        auto t = std::find_if(truth.begin(), truth.end(),
                              [&](const TruthTarget& t) { return t.name == r.name; });
        if (t == truth.end() || !t->inView) {
            // With no label in view the frame is already a false positive, so its reports are not
            // counted here too.
            if (labelInView) ++eval_.wrongTarget;
            continue;
        }
        const double e = MeanCornerError(r.corners, t->corners);
        errors[r.name] = e;
        eval_.errors.push_back(e);
    }
    for (const auto& t : truth) {
        if (t.inView && t.coverage >= settings_.minCoverage) {
            ++eval_.eligible;
            if (auto e = errors.find(t.name);
                e != errors.end() && e->second <= settings_.successPixels)
                ++eval_.successes;
        }
        // Entry: the label becomes big enough and mostly inside the frame.
        const std::vector<cv::Point2f> quad(t.corners.begin(), t.corners.end());
        // Share of the image the whole label would fill, parts outside the frame included. With
        // the default settings, 0.4 needs a coverage of 0.75 * 0.4 * 0.7 = 0.21; at 0.2 that gives
        // 0.105, so entryCoverage's 0.15 decides.
        const double full =
            std::abs(cv::contourArea(quad)) / (double(frame.image.cols) * frame.image.rows);
        const bool in = t.inView && t.coverage >= settings_.entryCoverage &&
                        t.coverage >= settings_.entryVisible * full * 0.7;  // covers may hide 30 %
        const bool found = errors.count(t.name) > 0;
        bool& entered = entered_[t.name];
        auto w = waiting_.find(t.name);
        if (in && !entered) {
            entered = true;
            if (found)
                eval_.entryDelays.push_back(0);
            else
                waiting_[t.name] = 0;
        } else if (w != waiting_.end()) {
            ++w->second;
            if (found) {
                eval_.entryDelays.push_back(w->second);
                waiting_.erase(w);
            } else if (!t.inView) {
                ++eval_.missedEntries;
                waiting_.erase(w);
            }
        }
        // Only leaving the view allows a new entry; coverage dipping below the threshold and
        // recovering does not.
        if (!t.inView) entered = false;
    }
    return errors;
}

const Evaluation& Evaluator::Finish() {
    eval_.missedEntries += int(waiting_.size());
    // Clearing keeps a second call from counting the same misses again.
    waiting_.clear();
    return eval_;
}

}  // namespace platform::ar
