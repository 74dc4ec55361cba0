#pragma once
// The video-background plane: a quad below the AR camera, facing it, that fills the camera's view
// with the camera image (kept at the image's aspect: it spans the view's height and is cropped at
// the sides when the image is wider than the view). Its renderer's material has the camera image
// as its main texture.
#include <memory>
#include <vector>

#include "engine/gfx/texture.h"
#include "engine/scene/behaviour.h"
#include "platform/ar/vision/types.h"

namespace platform::ar {

class VideoBackgroundBehaviour : public engine::Behaviour {
    KORVEL_TYPE(VideoBackgroundBehaviour, engine::Behaviour);

    VideoBackgroundBehaviour();

    // Scene setting: distance of the plane in front of the camera; kept inside the clip planes of
    // the camera above it (a plane beyond the far plane would be clipped away).
    float distance = 100.0f;

    // The texture that holds the camera image (null before the first frame).
    const std::shared_ptr<engine::Texture2D>& texture() const { return texture_; }
    // Uploads a camera image (BGR) and fits the plane to the view for `verticalFov` degrees.
    void ShowFrame(const cv::Mat& image, double verticalFov);

  protected:
    void Awake() override;

  private:
    void Fit(int width, int height, double verticalFov);
    // `distance` kept between the camera's clip planes.
    float PlaneDistance() const;
    std::shared_ptr<engine::Texture2D> texture_;
    std::vector<engine::Color32> pixels_;  // the converted frame, kept across frames
    int fittedWidth_ = 0, fittedHeight_ = 0;
    double fittedFov_ = 0;
    float fittedDistance_ = 0;
};

}  // namespace platform::ar
