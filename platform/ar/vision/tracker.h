#pragma once
// The tracker: finds the active targets in each camera image and follows the found ones from
// frame to frame (pyramidal optical flow of points whose model positions are known, a pose fit
// on them each frame), falling back to re-detection when too few points survive. Several targets
// at once. One call per frame; deterministic for the same images.
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "platform/ar/vision/anchor.h"
#include "platform/ar/vision/dataset.h"
#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/flow_pyramid.h"
#include "platform/ar/vision/planar.h"
#include "platform/ar/vision/types.h"

namespace platform::ar {

struct TrackerSettings {
    DetectorSettings detector;
    int maxTrackPoints = 100;  // points followed per target
    int detectInterval = 15;   // full detection every N frames while some target is tracked
    // ...each over one of this many overlapping upright bands of the frame in turn: the others
    // are still looked for everywhere, at a fraction of the cost per frame
    int followedBands = 2;
    // When nothing is followed and a full detection finds nothing, look again on the frame
    // squeezed along one axis, on the next frame along the other (a label at a strong slant).
    bool slantedLooks = true;
    int refreshInterval = 30;   // re-detection in the target's region every N tracked frames
    int firstRefresh = 2;       // ...and soon after a detection (then doubling up to the interval)
    double minSurvivors = 0.4;  // of the seeded points, before a re-detection is forced
    double topUpBelow = 0.7;    // of the seeded points: new points are added below this
    double betterPicture =
        0.05;  // picture score by which a re-detection off the followed points must win
    double samePicture = 0.02;    // ...and by which one near them may lose
    double sameOutline = 6.0;     // mean corner shift (working pixels), see TakeRedetection
    double partialMatches = 0.7;  // of the label's width or height spanned by a partial view
    int minTrackPoints = 10;
    double trackPixels = 3.0;  // reprojection tolerance while tracking (working size)
    int workLongSide = 800;    // larger images are scaled down to this long side
    // Cheaper following of a shaking hand (off by default: cheaper on the synthetic shake, but
    // less accurate on one real-photograph path). The flow starts from the predicted motion only
    // when the motion before the last foretold the last one well (a roll or a pan, not a hand
    // going back and forth)...
    bool steadyPrediction = false;
    // ...and fast motion calls for a re-detection only when the pose fit kept fewer than this
    // share of the points that went into the frame (0: on fast motion alone).
    double fastKeptShare = 0;
    // Flat targets are held to their own picture on every followed frame (see Anchor), at the
    // image's own resolution: what the frame-to-frame flow alone gives drifts.
    bool anchor = true;
    AnchorSettings anchorSettings;
    // ...and a track a second look confirmed is looked at again only when it no longer holds
    // to the picture (or moves fast, loses its points or changes much in size).
    bool heldSkipsRefresh = true;
    // A detection's homography, from descriptor matches a few pixels off each, is held to the
    // picture too.
    bool anchorDetections = true;
};

// Where the time of the last frame went.
struct FrameStats {
    double detectMs = 0;  // full and regional detection
    double trackMs = 0;   // optical flow and pose fits
    double regionMs = 0;  // ...of detectMs, re-detections of followed targets in their region
    int regions = 0;      // those re-detections
    bool fullDetection = false;
};

// Whether a re-detection may replace a followed target: `tracked` are the followed points,
// `byTrack` and `byCandidate` where the track and the re-detection put their model points, and
// the scores how much the image under each looks like the target's picture. Taken when it
// explains the points about as well as the track (within twice its median error, or the
// tolerance: fresh points, no drift) and the picture agrees with it about as well; worse on them
// (the followed points drifted, or the re-detection is off, as on a blurred frame), only when the
// picture agrees with it clearly better. `outlineShift` is how far the re-detection moves the
// corners when its matches cover only part of the label (negative otherwise): its outline is
// then extrapolated (a hand over the rest), the points near it do not tell which outline is
// right, and beyond `sameOutline` it too must agree clearly better with the picture.
bool TakeRedetection(const std::vector<cv::Point2f>& tracked,
                     const std::vector<cv::Point2f>& byTrack,
                     const std::vector<cv::Point2f>& byCandidate, double outlineShift,
                     double trackScore, double candidateScore, const TrackerSettings& settings);

class Tracker {
  public:
    explicit Tracker(TrackerSettings settings = {});

    // The targets to find and follow. Targets kept from the previous set keep their state.
    void SetTargets(std::vector<std::shared_ptr<const TargetModel>> targets);
    const std::vector<std::shared_ptr<const TargetModel>>& targets() const;

    // Processes one image; returns one result per target, in the order of SetTargets.
    const std::vector<TargetResult>& Process(const cv::Mat& image, const Intrinsics& k);
    // Forgets every pose (the camera stopped or jumped); all targets report no pose.
    void Reset();

    const std::vector<TargetResult>& results() const { return output_; }
    const FrameStats& stats() const { return stats_; }
    // The intrinsics behind the poses, in the last image's pixels: the given ones, or with the
    // focal length estimated from the tracked targets when the given ones were not calibrated.
    Intrinsics intrinsics() const { return intrinsics_; }

  private:
    struct Track {
        bool active = false;
        std::vector<cv::Point2f> image;
        std::vector<cv::Point3f> model;
        int seeded = 0;
        int sinceRefresh = 0;
        int refreshAfter = 0;  // tracked frames between refreshes (grows after a detection)
        int seedInliers = 0;   // correspondences of the detection behind the points
        // A later look confirmed or replaced the first detection: a first pose is often off
        // (found small, entering, at a slant), and until then says nothing about the lens.
        bool settled = false;
        double seededArea =
            0;  // outline area inside the frame when seeded: a large change refreshes
        CvPose pose;
        bool planar = false;
        cv::Matx33d homography;   // flat targets: model plane -> working pixels
        cv::Matx33d measured;     // ...as the points alone say (zero when unknown), for the lens
        Corners previousCorners;  // the frame before, for predicting the motion
        Corners olderCorners;     // ...and the one before it, for telling steady motion
        bool hasPrevious = false, hasOlder = false;
        bool fast = false;      // the last frames moved fast
        double lastTurn = 0;    // in-plane turn over the last frame when fast, degrees
        double turnBefore = 0;  // in-plane turn over the last frame, degrees
        int steadyTurns = 0;    // frames in a row turning fast about as much as the one before
        bool held = false;      // the last frame's outline is where the picture is (Anchor)
    };
    // `followed`: the target was followed up to this frame, and its motion is kept.
    void Seed(int target, const Detection& d, const cv::Mat& grey, const Intrinsics& k,
              bool followed = false);
    bool Follow(int target, FlowPyramid& pyramid, const Intrinsics& k);
    // Adds points inside the outline when many were lost (a fast turn or roll).
    void TopUp(int target, const cv::Mat& grey, const Intrinsics& k);
    // True when a re-detection explains the tracked points at least about as well as the track.
    bool Better(int target, const Detection& d, const cv::Mat& grey, const Intrinsics& k) const;
    void Place(int target, const CvPose& pose, const Corners& corners);
    cv::Rect Region(int target, const cv::Size& size) const;
    // The part of the frame a full detection covers while some target is followed.
    cv::Rect Band(int turn, const cv::Size& size) const;
    double VisibleArea(const Corners& corners, const cv::Size& size) const;
    // Where the target's picture is in this frame, from near `homography`.
    struct Held {
        cv::Matx33d homography;  // model plane -> working pixels
        CvPose pose;
        Corners corners;
    };
    // None when the target has no picture, too little of it aligned or no pose fits it.
    std::optional<Held> HoldToPicture(int target, const cv::Matx33d& homography,
                                      const Intrinsics& k) const;

    TrackerSettings settings_;
    Detector detector_;
    std::vector<Track> tracks_;
    std::vector<std::shared_ptr<const Anchor>> anchors_;  // per target (empty for a band)
    std::vector<AnchorImage> anchorImages_;      // this frame's images for them, coarse to fine
    cv::Matx33d fromFull_ = cv::Matx33d::eye();  // the image's pixels -> working pixels
    std::vector<TargetResult> results_;          // at the working size
    std::vector<TargetResult> output_;           // the same in the image's pixels
    FlowPyramid previous_;                       // optical-flow pyramid of the previous image
    FlowPyramid spare_;          // the one before, whose buffers the next one reuses
    cv::Mat turned_;             // the previous image turned by a steady fast predicted motion
    FlowPyramid turnedPyramid_;  // ...and its pyramid, for the flow
    cv::Mat half_;               // this image at half size (the pyramid's level 1), for TopUp
    cv::Size size_;
    long frame_ = 0;
    FrameStats stats_;
    FocalEstimator focal_;
    Intrinsics intrinsics_;
};

}  // namespace platform::ar
