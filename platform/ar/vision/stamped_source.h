#pragma once
// A synthetic camera whose frames carry their own number, for checks of what is drawn against
// what was tracked: the number is drawn as a bar code in a band at the top of the image, and the
// label jumps sideways every frame while it moves up and down, so that no two frames near each
// other share a pose. The truth of every numbered frame is kept for look-up.
//
// NAME of a stamped source: LABEL[@WIDTHxHEIGHT] (default 640x480), the label a loaded data set
// offers (shown once it is offered).
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "platform/ar/vision/camera_source.h"
#include "platform/ar/vision/types.h"

namespace platform::ar {

// Bits of the number (it counts from 1 and wraps past 2^kStampBits - 1 back to 1).
constexpr int kStampBits = 14;

// Draws `number` into the top band of `image` (BGR or BGRA, top row first).
void DrawStamp(cv::Mat& image, int number);
// The number in the top band of `image` (3 or 4 channels, top row first, any scale of a stamped
// frame), or 0 when there is no readable stamp.
int ReadStamp(const cv::Mat& image);

// The truth of the stamped frame `number` among the most recent ones; false when unknown.
bool StampedTruth(int number, FrameTruth& out);

// Makes a stamped source (used by MakeCameraSource for "stamped:NAME").
std::unique_ptr<CameraSource> MakeStampedSource(const std::string& name,
                                                const std::vector<LabelArt>& labels,
                                                std::string& error);

}  // namespace platform::ar
