#pragma once
// The AR camera component, on the scene's main camera. Enabled: its camera source is opened
// and frames are tracked (on a worker thread or synchronously, see ArEngine::SetThreaded);
// disabled: both stop and every target reports no pose. A source that cannot be opened logs one
// error and the component disables itself; a source that ends (or fails) leaves every target at
// no pose and logs one warning.
// The camera's field of view follows the source's intrinsics, and the video-background plane
// below the object shows the camera image.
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
    Session session_;
    Intrinsics intrinsics_;
    long applied_ = -1;
    std::string opened_;
    bool endReported_ = false;
};

}  // namespace platform::ar
