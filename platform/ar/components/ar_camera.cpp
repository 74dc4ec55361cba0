#include "platform/ar/components/ar_camera.h"

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/gfx/camera.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/ar/components/image_tracker.h"
#include "platform/ar/components/video_background.h"

namespace platform::ar {
namespace {
ArCameraBehaviour* gRunning = nullptr;
}  // namespace

KORVEL_REGISTER(ArCameraBehaviour) {
    KORVEL_FIELD(cameraSource);
    KORVEL_FIELD(calibrationFile);
}

ArCameraBehaviour::ArCameraBehaviour() = default;

ArCameraBehaviour::~ArCameraBehaviour() {
    if (gRunning == this) gRunning = nullptr;
}

ArCameraBehaviour* ArCameraBehaviour::Running() { return gRunning; }

void ArCameraBehaviour::OnEnable() {
    // The video-background plane lives below the AR camera; made on first use.
    if (!sceneObject().GetComponentInChildren<VideoBackgroundBehaviour>(true))
        sceneObject().world().CreateObject("BackgroundPlane", &transform())->AddComponent<VideoBackgroundBehaviour>();
    const std::string spec = cameraSource.empty() ? ArEngine::DefaultCameraSource() : cameraSource;
    ImageTracker& tracker = ArEngine::Tracker();
    std::vector<LabelArt> labels;
    for (DataSet* d : tracker.GetDataSets())
        for (const auto& t : d->targets()) labels.push_back({t->name, t->imagePath, {}, t->geometry});
    std::string error;
    auto source = MakeCameraSource(spec, labels, error);
    if (source && !calibrationFile.empty()) {
        Intrinsics k;
        if (LoadCalibration(calibrationFile, k, error)) source->SetCalibration(k);
        else engine::Log::Error("ArCameraBehaviour: " + error + "; using the default intrinsics");
        error.clear();
    }
    if (!source || !source->Open(error)) {
        // The camera stays off and the app goes on without it.
        engine::Log::Error("ArCameraBehaviour: the camera cannot start: " + error);
        SetEnabled(false);
        return;
    }
    opened_ = spec;
    endReported_ = false;
    source->SetFocusMode(CameraDevice::focusMode());
    session_.SetTargets(tracker.ActiveTargets());
    session_.SetTracking(tracker.IsActive());
    session_.Start(std::move(source), ArEngine::Threaded());
    applied_ = -1;
    if (gRunning && gRunning != this) gRunning->SetEnabled(false);
    gRunning = this;
}

void ArCameraBehaviour::OnDisable() {
    session_.Stop();
    if (gRunning == this) gRunning = nullptr;
}

void ArCameraBehaviour::SwitchSource(const std::string& spec) {
    cameraSource = spec;
    if (!isActiveAndEnabled()) return;
    SetEnabled(false);
    SetEnabled(true);
}

SessionSnapshot ArCameraBehaviour::Advance() {
    session_.Step();
    SessionSnapshot snap = session_.Latest();
    if (snap.ended && !endReported_) {
        endReported_ = true;
        engine::Log::Warning("ArCameraBehaviour: the camera source " + opened_ +
                             " stopped delivering frames; every label is lost");
    }
    if (snap.sequence == applied_ || snap.frame.image.empty()) return snap;
    applied_ = snap.sequence;
    intrinsics_ = snap.intrinsics;
    const double fov = intrinsics_.VerticalFovDegrees();
    if (auto* camera = sceneObject().GetComponent<engine::Camera>()) camera->fieldOfView = float(fov);
    if (auto* plane = sceneObject().GetComponentInChildren<VideoBackgroundBehaviour>())
        plane->ShowFrame(snap.frame.image, fov);
    return snap;
}

}  // namespace platform::ar
