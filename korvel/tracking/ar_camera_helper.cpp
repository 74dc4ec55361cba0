/*
 * Keeps static references to the scene's helper, its main camera and that camera's AR component,
 * and drives camera activation and tap focus through them. Initialize must have filled these
 * references before the static calls have an effect; without a helper, activation and focus do
 * nothing. Routines run on the helper, so it is the object that carries both the activation and
 * the timed return to continuous autofocus.
 */
#include "korvel/tracking/ar_camera_helper.h"

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "engine/input/input.h"
#include "platform/ar/components/ar_engine.h"

namespace korvel {

namespace ar = platform::ar;

engine::Ref<ArCameraHelper> ArCameraHelper::instance_;
engine::Ref<engine::Camera> ArCameraHelper::arCamera_;
engine::Ref<ar::ArCameraBehaviour> ArCameraHelper::arBehaviour;
engine::RoutineHandle ArCameraHelper::ocsCR;

// The class befriends this struct, which gives the reset hook below a way to the private
// ResetStatics.
struct ArCameraHelperStatics {
    static void Reset() { ArCameraHelper::ResetStatics(); }
};
KORVEL_STATIC_RESET(ArCameraHelperState) {
    ArCameraHelperStatics::Reset();
}

KORVEL_REGISTER(ArCameraHelper) {
    KORVEL_FIELD(activateOnStart);
}

void ArCameraHelper::ResetStatics() {
    instance_.reset();
    arCamera_.reset();
    arBehaviour.reset();
    ocsCR = {};
}

// Runs from Awake and again from Start, so a main camera that changed or appeared in between is
// picked up before activation.
void ArCameraHelper::Initialize() {
    instance_ = this;
    arCamera_ = engine::Camera::main();
    arBehaviour = arCamera_ ? arCamera_->GetComponent<ar::ArCameraBehaviour>() : nullptr;
}

void ArCameraHelper::Start() {
    Initialize();
    if (activateOnStart) ActivateARCamera(true);
}

void ArCameraHelper::Update() {
    if (engine::Input::GetPointerDown()) Focus();
}

engine::RoutineHandle ArCameraHelper::ActivateARCamera(bool activate) {
    ArCameraHelper* helper = instance_.get();
    if (!helper) return {};
    return helper->StartRoutine(ActivateARCameraCR(activate));
}

engine::Routine ArCameraHelper::ActivateARCameraCR(bool activate) {
    if (!arCamera_) {
        engine::Log::Error("!!! arCamera is NULL !!!");
        co_return;
    }
    // A request for the state already in force is logged but not refused; the routine carries on
    // and sets the same state again.
    if (IsARCameraEnabled() == activate)
        engine::Log::Error(std::string("!!! ARCamera already ") +
                           (activate ? "enabled" : "disabled"));
    ar::ArCameraBehaviour* behaviour = arBehaviour.get();
    if (!behaviour) {
        engine::Log::Error(
            "ArCameraHelper::ActivateARCameraCR(): the main camera has no AR camera component");
        co_return;
    }
    if (!activate) {
        behaviour->SetEnabled(false);
        co_return;
    }
    // The callback is registered before Initialize, so it is in place whenever the engine reports
    // its start. An engine past NotInitialized skips both steps, and only the component is
    // enabled.
    if (ar::ArEngine::State() == ar::InitState::NotInitialized) {
        ar::ArEngine::RegisterStarted(&ArCameraHelper::OnArEngineStarted);
        ar::ArEngine::Initialize();
    }
    behaviour->SetEnabled(true);
    co_await engine::NextFrame{};
}

// A missing camera or component counts as off, which is why Focus ignores taps until both have
// been found.
bool ArCameraHelper::IsARCameraEnabled() {
    const engine::Camera* camera = arCamera_.get();
    const ar::ArCameraBehaviour* behaviour = arBehaviour.get();
    return camera && camera->isActiveAndEnabled() && behaviour && behaviour->isActiveAndEnabled();
}

void ArCameraHelper::Focus() {
    if (!IsARCameraEnabled()) return;
    ArCameraHelper* helper = instance_.get();
    if (!helper) return;
    // Without this stop an earlier tap would cut the new pass short: with taps at 0 s and 1 s, the
    // first routine would restore continuous autofocus at 2.5 s instead of 3.5 s.
    if (ocsCR.running()) ocsCR.Stop();
    ocsCR = helper->StartRoutine(DelayAutoFocus());
}

engine::Routine ArCameraHelper::DelayAutoFocus() {
    ar::CameraDevice::SetFocusMode(ar::FocusMode::TriggerAuto);
    co_await engine::Seconds{kFocusHoldSeconds};
    ar::CameraDevice::SetFocusMode(ar::FocusMode::ContinuousAuto);
}

void ArCameraHelper::OnArEngineStarted() {
    ar::CameraDevice::SetFocusMode(DefaultFocusMode);
}

}  // namespace korvel
