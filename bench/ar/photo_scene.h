#pragma once
// Camera paths over real photographs for the tracker's benchmark: a flat photo target placed by
// a true 3D pose in front of a pinhole camera of a chosen field of view, over another photograph
// as the far surroundings, with motion blur, an occluding photo patch and sensor noise. Every
// frame carries the exact corners of the target and how much of it is in view.
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "platform/ar/vision/types.h"

namespace bench::ar {

// Where the target is in one frame (the camera's view of it).
struct PhotoShot {
    bool visible = true;
    double cx = 0.5, cy = 0.5;  // the target centre in the frame, as fractions
    double width = 0.4;         // target width / frame width when seen face on at that depth
    double yaw = 0, pitch = 0, roll = 0;  // degrees
    double blur = 0;                      // horizontal motion blur, pixels at 640 wide
    double cover = 0;                     // share of the target hidden from its left side
};

struct PhotoPath {
    std::string name;
    int frames = 0;
    PhotoShot (*shot)(int index, int frames) = nullptr;
};

// The camera paths by name: approach, enter, roll, turn, tilt, oblique, shake, blur, cover, leave,
// small, empty.
const std::vector<PhotoPath>& PhotoPaths();

struct PhotoTruth {
    platform::ar::Corners corners;
    double inView = 0;  // share of the target visible (inside the frame and not covered)
    bool visible = false;
};

class PhotoScene {
  public:
    // `target` and `surroundings` BGR; `cover` the texture of the occluder.
    PhotoScene(cv::Mat target, cv::Mat surroundings, cv::Mat cover, cv::Size size,
               double hfovDegrees, std::uint32_t seed);
    const platform::ar::Intrinsics& intrinsics() const { return k_; }
    cv::Mat Render(const PhotoShot& shot, int index, PhotoTruth& truth) const;

  private:
    platform::ar::CvPose PoseOf(const PhotoShot& shot) const;

    std::vector<cv::Mat> mips_;  // the target halved repeatedly
    cv::Mat surroundings_, cover_;
    cv::Size size_;
    platform::ar::Intrinsics k_;
    std::uint32_t seed_;
};

}  // namespace bench::ar
