/*
 * Searches frame by frame for the camera image's texture and the mesh of the plane showing it,
 * then derives the projection factors from both. Enabling the component starts the search as a
 * routine, whose stages run in a fixed order: AR behaviour on, plane, texture, mesh filter, mesh.
 * The calculation comes last because it needs the results of all of them. Texture and factors are
 * static, so they outlive the routine and are shared by all readers.
 */
#include "korvel/tracking/camera_capture.h"

#include <algorithm>
#include <array>

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/scene/scene_object.h"
#include "platform/ar/components/video_background.h"

namespace korvel {

engine::Ref<CameraCapture> CameraCapture::instance_;
std::shared_ptr<engine::Texture> CameraCapture::cameraTexture_;
float CameraCapture::projectionX_ = 0;
float CameraCapture::projectionY_ = 0;
engine::Ref<platform::ar::ArCameraBehaviour> CameraCapture::arBehaviour;

// A friend of the class, so the reset hook can clear its private statics.
struct CameraCaptureStatics {
    static void Reset() {
        CameraCapture::instance_.reset();
        CameraCapture::cameraTexture_.reset();
        CameraCapture::projectionX_ = 0;
        CameraCapture::projectionY_ = 0;
        CameraCapture::arBehaviour.reset();
    }
};
KORVEL_STATIC_RESET(CameraCaptureState) {
    CameraCaptureStatics::Reset();
}

KORVEL_REGISTER(CameraCapture) {}

void CameraCapture::OnEnable() {
    instance_ = this;
    // Looked up on this same object, so the component belongs beside the AR camera behaviour.
    arBehaviour = GetComponent<platform::ar::ArCameraBehaviour>();
    StartRoutine(GetCameraTexture());
}

bool CameraCapture::ArBehaviourOn() {
    const auto* behaviour = arBehaviour.get();
    return behaviour && behaviour->isActiveAndEnabled();
}

// The texture is published as soon as it is found, some frames before the factors, so a reader can
// see a texture while the factors still have their earlier values.
engine::Routine CameraCapture::GetCameraTexture() {
    // Each wait is one frame: the AR engine creates the plane, its material and mesh over its
    // first frames, in no fixed order.
    while (!ArBehaviourOn()) co_await engine::NextFrame{};

    engine::Ref<platform::ar::VideoBackgroundBehaviour> plane;
    while (!plane && ArBehaviourOn()) {
        plane = sceneObject().GetComponentInChildren<platform::ar::VideoBackgroundBehaviour>();
        co_await engine::NextFrame{};
    }

    std::shared_ptr<engine::Material> source;
    if (plane)
        if (auto* renderer = plane->GetComponent<engine::MeshRenderer>())
            source = renderer->sharedMaterial();

    // Drops the texture of an earlier search; otherwise the loop below would be skipped and the
    // old one kept after a new enable.
    cameraTexture_.reset();
    while (!cameraTexture_) {
        if (source) cameraTexture_ = source->mainTexture();
        co_await engine::NextFrame{};
    }

    engine::Ref<engine::MeshFilter> filter;
    while (!filter) {
        if (plane) filter = plane->GetComponent<engine::MeshFilter>();
        co_await engine::NextFrame{};
    }

    std::shared_ptr<engine::Mesh> mesh;
    while (!mesh) {
        if (filter) mesh = filter->sharedMesh();
        co_await engine::NextFrame{};
    }

    if (plane) CalculateScreenProjection(plane->transform(), *mesh);
}

void CameraCapture::CalculateScreenProjection(const engine::Transform& t,
                                              const engine::Mesh& mesh) {
    const engine::Camera* camera = engine::Camera::main();
    const auto& vertices = mesh.vertices();
    // Leaves both factors as they were when an input is missing. The checks also protect the four
    // vertex reads and the division by the texture height below.
    if (!camera || vertices.size() < 4 || !cameraTexture_ || cameraTexture_->height() == 0) {
        engine::Log::Warning(
            "CameraCapture: no main camera, plane mesh or camera texture to project");
        return;
    }
    const engine::Mat4& localToWorld = t.localToWorld();
    std::array<float, 4> ys{};
    // Takes the first four vertices to world space and then to the viewport. Only the lowest and
    // highest y are used, so the order of the corners does not matter.
    for (std::size_t i = 0; i < 4; ++i)
        ys[i] = camera->WorldToViewportPoint(localToWorld.MultiplyPoint3x4(vertices[i])).y;
    const float minY = *std::min_element(ys.begin(), ys.end());
    const float maxY = *std::max_element(ys.begin(), ys.end());
    projectionX_ = -1;
    // Both sides are cast to float since an integer division would turn 1280 / 720 into 1.
    const float aspect =
        static_cast<float>(cameraTexture_->width()) / static_cast<float>(cameraTexture_->height());
    // For a 1280 x 720 texture the aspect is about 1.78; a plane reaching from y = -0.25 to 1.25
    // is 1.5 high, which gives about -1.19.
    projectionY_ = -aspect / (maxY - minY);
}

}  // namespace korvel
