#pragma once
// Scores tracker results against the ground truth of synthetic frames: corner error, success rate
// on frames where a label is large enough, delay from a label entering the view to its detection,
// reports on frames without labels and reports of the wrong label, and time per frame.
#include <map>
#include <string>
#include <vector>

#include "platform/ar/vision/tracker.h"
#include "platform/ar/vision/types.h"

namespace platform::ar {

struct EvaluationSettings {
    double successPixels = 5.0;   // mean corner error of a successful frame
    double minCoverage = 0.25;    // frames that count for the success rate
    double entryCoverage = 0.15;  // a label "enters the view" once it covers this much...
    double entryVisible = 0.75;   // ...with this share of it inside the frame
};

struct Evaluation {
    int frames = 0;
    int framesFound = 0;      // frames where some target was found
    int firstDetection = -1;  // index of the first frame with a target found
    int eligible = 0, successes = 0;
    int emptyFrames = 0, falsePositiveFrames = 0;  // frames without a label in view
    int wrongTarget = 0;                           // reports of a label that is not in the frame
    std::vector<int> entryDelays;  // frames from entering the view to found, per entry
    int missedEntries = 0;         // entries never found while in view
    std::vector<double> errors;    // mean corner error of every found truth label
    double detectMs = 0, trackMs = 0;
    int detectFrames = 0, trackFrames = 0;  // frames with a full detection / with tracking only

    double SuccessRate() const { return eligible ? double(successes) / eligible : 1.0; }
    int MaxEntryDelay() const;
    double MeanError() const;
    double MeanDetectMs() const { return detectFrames ? detectMs / detectFrames : 0; }
    double MeanTrackMs() const { return trackFrames ? trackMs / trackFrames : 0; }
    void Merge(const Evaluation& other);
};

// Accumulates one frame at a time (keeps per-label entry state between frames).
class Evaluator {
  public:
    explicit Evaluator(EvaluationSettings settings = {}) : settings_(settings) {}
    // Adds a frame; returns the mean corner error of each truth label found in it (by name).
    std::map<std::string, double> Add(const Frame& frame, const std::vector<TargetResult>& results,
                                      const FrameStats& stats);
    // Closes open entries (a label still waiting to be found counts as missed).
    const Evaluation& Finish();
    const Evaluation& result() const { return eval_; }

  private:
    EvaluationSettings settings_;
    Evaluation eval_;
    std::map<std::string, int> waiting_;  // label -> frames since it entered, not yet found
    std::map<std::string, bool> entered_;
};

}  // namespace platform::ar
