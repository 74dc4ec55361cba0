#pragma once
// The AR camera component, on the scene's main camera. Enabled: its camera source is opened
// and frames are tracked (on a worker thread or synchronously, see ArEngine::SetThreaded);
// disabled: both stop and every target reports no pose. A source that cannot be opened logs one
// error and the component disables itself; a source that ends (or fails) leaves every target at
// no pose and logs one warning.
// The camera's field of view follows the source's intrinsics, its clip planes the size of the
// loaded targets (labels a few centimetres wide seen from a few decimetres: the default 0.3 near
// plane would clip them), and the video-background plane below the object shows the camera image.
#include <memory>
#include <string>

#include "engine/scene/behaviour.h"
#include "platform/ar/vision/session.h"

namespace platform::ar {

class ArCameraBehaviour : public engine::Behaviour {
    KORVEL_TYPE(ArCameraBehaviour, engine::Behaviour);

    ArCameraBehaviour();
    ~ArCameraBehaviour() override;

    std::string cameraSource;     // scene setting; empty: ArEngine::DefaultCameraSource()
    std::string calibrationFile;  // scene setting; empty: the source's own or a default
    // Scene setting: the camera's clip planes follow the loaded targets' widths (near at
    // kNearPerWidth x the narrowest, far at kFarPerWidth x the widest).
    bool fitClipPlanes = true;
    // Scene setting: times a source that ends is opened again (0: once through; negative: for
    // ever). Lets a short recorded or synthetic sequence stand for a camera held on a label.
    int sourceRepeats = 0;

    static constexpr float kNearPerWidth = 0.1f;
    static constexpr float kFarPerWidth = 250.0f;

    // The AR camera that runs now (the last one enabled), or null.
    static ArCameraBehaviour* Running();
    Session& session() { return session_; }
    // The intrinsics of the newest frame (invalid before the first one).
    const Intrinsics& intrinsics() const { return intrinsics_; }
    // Uses the camera source `spec` from now on (empty: the engine's default); a camera that
    // runs restarts on it at once, its targets lost until the new source finds them.
    void SwitchSource(const std::string& spec);
    // The source the camera opened last ("" before it first opened).
    const std::string& openedSource() const { return opened_; }
    // Engine side: takes the newest frame, updates the camera and the background; returns
    // the snapshot taken.
    SessionSnapshot Advance();

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    // Makes and opens the camera source (repeating when sourceRepeats asks); null with `error`
    // set when it cannot.
    std::unique_ptr<CameraSource> OpenSource(std::string& error);
    void FitClipPlanes();
    Session session_;
    std::size_t fittedTargets_ = 0;
    Intrinsics intrinsics_;
    long applied_ = -1;
    std::string opened_;
    bool endReported_ = false;
};

}  // namespace platform::ar
