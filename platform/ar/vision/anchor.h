#pragma once
// Holds a followed flat target to its own picture: small patches of the target image, chosen
// where it is well textured, are warped into the frame by the current homography and each is
// aligned to the frame by a few Lucas-Kanade steps (inverse compositional, gain and offset
// normalised); a robust fit of the patches' new places gives the refined homography. Following
// from frame to frame only says how the view moved, so its errors add up; the picture says where
// the target is. Patches under something else (a hand) neither correlate nor agree with the fit,
// and are left out. Coarse to fine over the frame images given, so the fine step starts close.
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

#include "platform/ar/vision/target_geometry.h"

namespace platform::ar {

struct AnchorSettings {
    int patches = 80;    // reference patches (at most one per cell of a grid over the image)
    int patchSide = 11;  // frame pixels
    int iterations = 8;  // alignment steps per patch and stage
    double minCorrelation = 0.6;  // of an aligned patch with the picture, to be used
    double fitPixels = 1.5;       // robust fit tolerance, in pixels of each stage's image
    int minPatches = 12;
    // RMS distance of the patches to the finest stage's fit, in its pixels: on a blurred frame
    // patches settle off their place, and a fit through them drifts
    double maxError = 0.45;
    double minSpread = 0.4;  // of the label's width and height the used patches must span
};

// One frame image the alignment runs on: its pixels p relate to those of the frame the
// homography is given in by p = scale * q + offset (cv::resize: offset = scale / 2 - 1 / 2;
// an image pyramid's level: 0).
struct AnchorImage {
    cv::Mat grey;  // CV_8U
    double scale = 1, offset = 0;
};

struct AnchorFit {
    cv::Matx33d homography;  // model plane -> pixels of the frame
    int patches = 0;         // patches behind it
    double error = 0;        // their RMS distance to it, frame pixels
};

class Anchor {
  public:
    Anchor() = default;
    // From the target's picture (any channel count) and its flat geometry; an empty picture or a
    // band geometry gives an anchor that never refines.
    Anchor(const cv::Mat& picture, const TargetGeometry& geometry, AnchorSettings settings = {});

    bool empty() const { return points_.empty(); }
    // Model-plane positions of the reference patches' centres.
    const std::vector<cv::Point2f>& points() const { return points_; }

    // Refines `homography` (model plane -> pixels of the frame), one stage per image in the
    // order given (coarse first). None when too few patches aligned or they span too little of
    // the label: the homography given is then all there is.
    std::optional<AnchorFit> Refine(const std::vector<AnchorImage>& images,
                                    const cv::Matx33d& homography) const;

  private:
    // Aligns every `stride`-th patch on one image; model points and where they lie in the
    // frame's pixels.
    void Align(const AnchorImage& image, const cv::Matx33d& homography, int stride,
               std::vector<cv::Point2f>& model, std::vector<cv::Point2f>& found) const;

    AnchorSettings settings_;
    TargetGeometry geometry_;
    std::vector<cv::Mat> levels_;      // the picture, grey, halved per level (CV_32F)
    std::vector<cv::Point2f> points_;  // model plane
};

}  // namespace platform::ar
