#pragma once
// Camera sources, chosen by one string:
//   webcam[:N]        a camera device (default 0)
//   file:PATH         a video file
//   images:DIR        the images of a folder, in name order
//   still:PATH        one image, delivered every frame
//   synthetic:NAME    a rendered sequence with ground truth (see synthetic.h for NAME)
//   stamped:NAME      a rendered label whose frames carry their number (see stamped_source.h)
// A source delivers frames until it ends; it knows its intrinsics (its own, a calibration file
// given with SetCalibration, or a default 60-degree horizontal field of view).
#include <memory>
#include <string>
#include <vector>

#include "platform/ar/vision/dataset.h"
#include "platform/ar/vision/types.h"

namespace platform::ar {

enum class FocusMode { Normal, TriggerAuto, ContinuousAuto, Infinity, Macro };
const char* FocusModeName(FocusMode mode);

// Labels a synthetic source can show, normally the targets of the loaded data sets.
struct LabelArt {
    std::string name;
    std::string imagePath;  // read on open when `image` is empty
    cv::Mat image;
    TargetGeometry geometry;
};

class CameraSource {
  public:
    virtual ~CameraSource() = default;
    // Opens the device or file; false with a message naming what could not be opened.
    virtual bool Open(std::string& error) = 0;
    // The next frame; false when the source has ended (or failed).
    virtual bool Read(Frame& frame) = 0;
    virtual void Close() {}
    // Intrinsics for frames of this source (valid after the first frame at the latest).
    virtual Intrinsics intrinsics() const = 0;
    // Asks the device for a focus mode; false when it has no such control.
    virtual bool SetFocusMode(FocusMode) { return false; }
    // Labels loaded since the source opened (a synthetic source without labels starts showing
    // them; other sources ignore them). Any thread.
    virtual void OfferLabels(const std::vector<LabelArt>&) {}
    // Synthetic sources are paced by the caller; devices and files by their own clock.
    virtual bool IsLive() const { return false; }
    // Intrinsics from a calibration (scaled to the frame size); ignored by synthetic sources.
    void SetCalibration(const Intrinsics& k) { calibration_ = k; }
    const std::string& description() const { return description_; }

  protected:
    std::string description_;
    Intrinsics calibration_;
};

// Makes the source a string names; null with a message for an unknown or malformed string.
std::unique_ptr<CameraSource> MakeCameraSource(const std::string& spec,
                                               const std::vector<LabelArt>& labels,
                                               std::string& error);

// Reads intrinsics from a calibration file (JSON: fx, fy, cx, cy, width, height).
bool LoadCalibration(const std::string& path, Intrinsics& out, std::string& error);
// The intrinsics a source uses: `calibration` when valid (scaled to the frame), else the default.
Intrinsics IntrinsicsFor(int width, int height, const Intrinsics& calibration);

}  // namespace platform::ar
