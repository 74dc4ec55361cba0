#pragma once
// Synthetic camera sequences with ground truth: labels on a plane or wrapped on a bottle (the
// label band: arc width and radius at its top and bottom), over textured backgrounds, along a
// scripted camera path. Every frame carries the true pose, corners and coverage of each label.
//
// NAME of a synthetic source: SCRIPT[/LABEL[+LABEL]][@WIDTHxHEIGHT]
//   SCRIPT  approach, turn, tilt, shake, blur, light, cover, leave (leaves and comes back),
//           empty (no label), tour (all of them in turn); "bottle-" in front wraps the labels
//           on a bottle, e.g. bottle-turn; "pair" shows two labels side by side; "hold" never
//           ends: a bottle held in front of the camera, turned and moved by the held-bottle
//           controls below, showing its first label in the middle and a second one (a neck
//           label) above it, each as soon as a loaded data set offers it
//   LABEL   names of the labels to show (default: the first one)
//   size    default 640x480
#include <functional>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "platform/ar/vision/camera_source.h"
#include "platform/ar/vision/types.h"

namespace platform::ar {

// Placement and look of one label in one frame.
struct Shot {
    bool visible = true;
    double cx = 0.5, cy = 0.5;  // where the label's centre appears, as a fraction of the frame
    double coverage = 0.3;      // label area / frame area when seen face on
    double yaw = 0, pitch = 0, roll = 0;        // degrees: turn, tilt, in-plane rotation
    double blur = 0;                            // motion blur length in pixels
    double gain = 1, offset = 0, gradient = 0;  // light: gain, offset, left-to-right gain change
    double cover = 0;  // fraction of the label hidden by a cover from its left side
};

struct SyntheticScript {
    std::string name;
    int frames = 0;
    bool bottle = false;
    int labels = 1;
    bool followsOffers = false;  // "hold": shows the wanted labels that are loaded, as they load
    // The shot of label `which` in frame `index`.
    std::function<Shot(int index, int which)> shot;
};

// The scripts by name; false with a message when unknown.
bool MakeScript(const std::string& name, SyntheticScript& out, std::string& error);
// Names of every script (without the bottle prefix).
std::vector<std::string> ScriptNames();

// Renders frames of one script with given labels.
class SyntheticRenderer {
  public:
    SyntheticRenderer(SyntheticScript script, std::vector<LabelArt> labels, cv::Size size,
                      std::uint32_t seed = 7);
    int frameCount() const { return script_.frames; }
    const Intrinsics& intrinsics() const { return k_; }
    // Frame `index` (0 .. frameCount - 1), with its truth.
    Frame Render(int index) const;

  private:
    void DrawLabel(cv::Mat& canvas, const LabelArt& label, const CvPose& pose) const;
    CvPose PoseOf(const Shot& shot, const TargetGeometry& g) const;

    SyntheticScript script_;
    std::vector<LabelArt> labels_;
    std::vector<std::vector<cv::Mat>> mips_;  // per label: the image halved repeatedly
    cv::Size size_;
    Intrinsics k_;
    cv::Mat background_;  // larger than the frame; panned with the camera
    std::uint32_t seed_;
};

// The bottle of the "hold" sequence, as a person turns and moves it (in a window run the arrow
// keys do). Any thread; the next rendered frame shows it.
struct HeldBottle {
    double yaw = 0;       // degrees, turned about the bottle's axis
    double nearness = 1;  // 1: the label fills about a third of the frame; larger is nearer
};
HeldBottle GetHeldBottle();
// Turns the held bottle by `degrees` (kept within +-75).
void TurnHeldBottle(double degrees);
// Moves the held bottle nearer (`factor` > 1) or farther (< 1), kept within 0.3 .. 2.5.
void MoveHeldBottle(double factor);
void ResetHeldBottle();

// A bottle band for a label image of `aspect` (height / width): the label's width in scene units
// and a bottle radius that wraps it over about 115 degrees.
TargetGeometry BottleGeometry(double width, double aspect);

// Parses a synthetic NAME and makes the source (used by MakeCameraSource).
std::unique_ptr<CameraSource> MakeSyntheticSource(const std::string& name,
                                                  const std::vector<LabelArt>& labels,
                                                  std::string& error);

}  // namespace platform::ar
