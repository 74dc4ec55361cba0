#pragma once
// ArCameraHelper: switches the AR tracking engine's camera component on the scene's main camera on
// and off through a short frame routine callers can wait for, starts the engine on the first
// activation, and gives the user tap to focus (one focus pass, continuous autofocus again 2.5 s
// after the last tap). Its state is static: the helper of the scene is the one that initialised
// last.
#include "engine/gfx/camera.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/routine.h"
#include "platform/ar/components/ar_camera.h"
#include "platform/ar/vision/camera_source.h"

namespace korvel {

class ArCameraHelper : public engine::Behaviour {
    KORVEL_TYPE(ArCameraHelper, engine::Behaviour);

    ArCameraHelper() = default;

    // The engine's continuous-autofocus mode, the camera's normal focus.
    static constexpr platform::ar::FocusMode DefaultFocusMode =
        platform::ar::FocusMode::ContinuousAuto;
    // Seconds a tap's focus pass holds before continuous autofocus returns.
    static constexpr float kFocusHoldSeconds = 2.5f;

    // The helper that initialised last, or null.
    static ArCameraHelper* Instance() { return instance_.get(); }
    // The scene's main camera, taken as the AR camera, or null.
    static engine::Camera* ARCamera() { return arCamera_.get(); }

    // Starts the activation routine on Instance and returns its handle; an empty handle (nothing
    // started) when there is no helper.
    static engine::RoutineHandle ActivateARCamera(bool activate);
    // The activation routine: enables (starting the engine when needed) or disables the AR camera
    // component, then waits one frame.
    static engine::Routine ActivateARCameraCR(bool activate);
    // True when the AR camera and the engine's camera component are both active and enabled.
    static bool IsARCameraEnabled();
    // One autofocus pass; a tap within the hold time restarts it. Ignored while the camera is off.
    static void Focus();
    // Started callback of the engine: back to continuous autofocus.
    static void OnArEngineStarted();

    // Scene setting: activate the AR camera before the first frame.
    bool activateOnStart = false;

  protected:
    void Awake() override { Initialize(); }
    void Start() override;
    void Update() override;

  private:
    void Initialize();
    static engine::Routine DelayAutoFocus();
    static void ResetStatics();
    friend struct ArCameraHelperStatics;

    static engine::Ref<ArCameraHelper> instance_;
    static engine::Ref<engine::Camera> arCamera_;
    static engine::Ref<platform::ar::ArCameraBehaviour> arBehaviour;
    static engine::RoutineHandle ocsCR;
};

}  // namespace korvel
