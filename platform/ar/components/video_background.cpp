/*
 * Draws the camera image on a quad whose size follows the image's aspect and the vertical field of
 * view. Awake prepares the mesh filter, renderer and material with a provisional quad; each frame
 * is then converted into a kept buffer, uploaded to the texture and followed by a refit. The refit
 * does work only when its inputs changed.
 */
#include "platform/ar/components/video_background.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>

#include "engine/core/type_builder.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/material.h"
#include "engine/gfx/mesh.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/scene/scene_object.h"

namespace platform::ar {

KORVEL_REGISTER(VideoBackgroundBehaviour) {
    KORVEL_FIELD(distance);
}

VideoBackgroundBehaviour::VideoBackgroundBehaviour() = default;

void VideoBackgroundBehaviour::Awake() {
    auto& object = sceneObject();
    if (!object.GetComponent<engine::MeshFilter>()) object.AddComponent<engine::MeshFilter>();
    auto* renderer = object.GetComponent<engine::MeshRenderer>();
    if (!renderer) renderer = object.AddComponent<engine::MeshRenderer>();
    if (!renderer->sharedMaterial())
        renderer->SetSharedMaterial(engine::Material::FromShaderName("Video/Background"));
    // Gives the plane a mesh before the first frame; the real image size and angle replace these
    // values.
    Fit(4, 3, 60.0);
}

float VideoBackgroundBehaviour::PlaneDistance() const {
    const engine::Transform* parent = transform().parent();
    const auto* camera = parent ? parent->sceneObject().GetComponent<engine::Camera>() : nullptr;
    if (!camera || camera->farClipPlane <= camera->nearClipPlane) return distance;
    // With near 0.3 and far 50 the range is 0.6 to 45, so a distance of 100 becomes 45. With near
    // 1 and far 2 the margins cross (2 and 1.8), and the midpoint 1.5 is used.
    const float lo = camera->nearClipPlane * 2.0f, hi = camera->farClipPlane * 0.9f;
    return lo < hi ? std::clamp(distance, lo, hi)
                   : 0.5f * (camera->nearClipPlane + camera->farClipPlane);
}

void VideoBackgroundBehaviour::Fit(int width, int height, double verticalFov) {
    const float d = PlaneDistance();
    // The plane distance is part of the test, so a change of the camera's clip planes also
    // rebuilds the mesh.
    if (width == fittedWidth_ && height == fittedHeight_ && verticalFov == fittedFov_ &&
        d == fittedDistance_)
        return;
    fittedWidth_ = width;
    fittedHeight_ = height;
    fittedFov_ = verticalFov;
    fittedDistance_ = d;
    // Spans the view's height at the plane's distance; as wide as the image's aspect asks.
    const float h = float(2.0 * d * std::tan(0.5 * verticalFov * CV_PI / 180.0));
    // For 640 by 480 at 60 degrees and distance 100, the height is about 115.5 and the width about
    // 154.
    const float w = h * float(width) / float(height);
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetName("VideoBackground");
    mesh->SetVertices(
        {{-w / 2, -h / 2, d}, {w / 2, -h / 2, d}, {w / 2, h / 2, d}, {-w / 2, h / 2, d}});
    mesh->SetUVs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mesh->SetTriangles({0, 2, 1, 0, 3, 2});
    // Without bounds the renderer's culling would see a point at the camera and drop the plane.
    mesh->RecalculateBounds();
    if (auto* filter = sceneObject().GetComponent<engine::MeshFilter>())
        filter->SetSharedMesh(mesh);
}

void VideoBackgroundBehaviour::ShowFrame(const cv::Mat& image, double verticalFov) {
    if (image.empty()) return;
    // A new texture must also be given to the material, which would otherwise keep showing the old
    // one; at an unchanged size the same texture is refilled.
    if (!texture_ || texture_->width() != image.cols || texture_->height() != image.rows) {
        texture_ = std::make_shared<engine::Texture2D>(image.cols, image.rows, false);
        texture_->SetName("CameraImage");
        if (auto* renderer = sceneObject().GetComponent<engine::MeshRenderer>())
            if (auto material = renderer->sharedMaterial()) material->SetMainTexture(texture_);
    }
    // Texture rows run from the bottom; camera rows from the top.
    // Converted straight into the kept pixel buffer: no allocation or extra copy per frame.
    pixels_.resize(image.total());
    // A view over the buffer's memory. Its size and type already match the conversion's result, so
    // OpenCV writes in place instead of allocating.
    cv::Mat rgba(image.rows, image.cols, CV_8UC4, pixels_.data());
    cv::cvtColor(image, rgba, cv::COLOR_BGR2RGBA);
    cv::flip(rgba, rgba, 0);
    texture_->SetPixels32(pixels_);
    texture_->Apply(false);
    Fit(image.cols, image.rows, verticalFov);
}

}  // namespace platform::ar
