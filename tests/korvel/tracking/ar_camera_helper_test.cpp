// ArCameraHelper: activation through the routine callers wait on, the engine started on first
// use, repeated requests, missing pieces, and tap to focus with its 2.5 s hold.
#include "korvel/tracking/ar_camera_helper.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/input/input.h"
#include "tests/korvel/tracking/tracking_fixture.h"

namespace korvel {
namespace {

namespace ar = platform::ar;
using engine::LogType;

// Drives the static camera-helper calls against a stepped test world and checks the AR camera
// component, the engine state and the focus mode after each stage. A test builds the camera and
// the helper, steps the world once, and then makes its request, because a request without a helper
// starts nothing. SwitchOn leaves the camera on with its activation finished, and the focus tests
// build on that state. The focus tests measure from a time taken just before the first tap and
// step up to points on both sides of the expected change.
class ArCameraHelperTest : public testing::TrackingTest {
  protected:
    // The flag is set after AddComponent has returned, so MakeHelper(true) relies on the helper
    // reading it later, during the next world step.
    ArCameraHelper* MakeHelper(bool activateOnStart = false) {
        auto* helper = world.CreateObject("ArCameraHelper")->AddComponent<ArCameraHelper>();
        helper->activateOnStart = activateOnStart;
        return helper;
    }
    // Turns the camera on and runs the frame the activation waits.
    void SwitchOn() {
        ArCameraHelper::ActivateARCamera(true);
        world.Step();
        // A failed ASSERT leaves only this function, not the test that called it.
        ASSERT_TRUE(ArCameraHelper::IsARCameraEnabled());
    }
    void Tap() {
        engine::Input::QueueTap({100, 100});
        world.Step();
    }
};

// A behaviour whose routine waits on the activation, as the scan overlay does.
class ActivationWaiter : public engine::Behaviour {
    KORVEL_TYPE(ActivationWaiter, engine::Behaviour);
    engine::Routine WaitFor(bool activate) {
        // The handle is a local of the routine, so it is kept in the coroutine frame for as long
        // as the wait lasts.
        engine::RoutineHandle activation = ArCameraHelper::ActivateARCamera(activate);
        co_await activation;
        resumedInFrame = engine::Time::FrameCount();
    }
    // Stays -1 until the wait is over; no frame count has that value, so it tells "not resumed
    // yet" from "resumed".
    int64_t resumedInFrame = -1;
};
KORVEL_REGISTER(ActivationWaiter) {}

TEST_F(ArCameraHelperTest, ActivationStartsTheEngineAndEndsAfterOneFrame) {
    MakeArCamera();
    MakeHelper();
    world.Step();
    // Sets a mode other than the default first, so the later check passes only if the start really
    // changes it.
    ar::CameraDevice::SetFocusMode(ar::FocusMode::Normal);
    auto* waiter = world.CreateObject("Waiter")->AddComponent<ActivationWaiter>();
    const int64_t frame = engine::Time::FrameCount();
    // StartRoutine runs the routine up to its wait before it returns, so the camera is already on
    // and the engine initializing without a step.
    waiter->StartRoutine(waiter->WaitFor(true));
    EXPECT_TRUE(arCamera->enabled());
    EXPECT_EQ(ar::ArEngine::State(), ar::InitState::Initializing);
    EXPECT_EQ(waiter->resumedInFrame, -1);
    world.Step();
    EXPECT_EQ(waiter->resumedInFrame, frame + 1);
    EXPECT_EQ(ar::ArEngine::State(), ar::InitState::Initialized);
    // The started callback puts the camera in continuous autofocus.
    EXPECT_EQ(ar::CameraDevice::focusMode(), ArCameraHelper::DefaultFocusMode);
    EXPECT_TRUE(ArCameraHelper::IsARCameraEnabled());

    // Switching off takes effect inside the call; the checks below need no step.
    waiter->StartRoutine(waiter->WaitFor(false));
    EXPECT_FALSE(arCamera->enabled());
    EXPECT_FALSE(ArCameraHelper::IsARCameraEnabled());
}

TEST_F(ArCameraHelperTest, RepeatedRequestsAreLoggedAndStillApplied) {
    MakeArCamera();
    MakeHelper();
    world.Step();
    SwitchOn();
    engine::ScopedLogCapture log;
    auto again = ArCameraHelper::ActivateARCamera(true);
    // A repeated request still hands out a running routine that ends after one frame, so a caller
    // waiting on it resumes as usual.
    EXPECT_TRUE(again.running());
    world.Step();
    EXPECT_FALSE(again.running());
    EXPECT_EQ(log.Count(LogType::Error, "!!! ARCamera already enabled"), 1u);
    EXPECT_TRUE(ArCameraHelper::IsARCameraEnabled());

    // The first call finds the camera on and is silent; only the second finds it off, which gives
    // the count of 1.
    ArCameraHelper::ActivateARCamera(false);
    ArCameraHelper::ActivateARCamera(false);
    EXPECT_EQ(log.Count(LogType::Error, "!!! ARCamera already disabled"), 1u);
    EXPECT_FALSE(arCamera->enabled());
}

TEST_F(ArCameraHelperTest, WithoutAHelperNothingStarts) {
    MakeArCamera();
    world.Step();
    // The handle converts to false when nothing was started, which lets a caller notice it before
    // waiting.
    EXPECT_FALSE(ArCameraHelper::ActivateARCamera(true));
    EXPECT_FALSE(arCamera->enabled());
}

TEST_F(ArCameraHelperTest, WithoutAMainCameraTheActivationLogsAndChangesNothing) {
    MakeHelper();
    world.Step();
    engine::ScopedLogCapture log;
    ArCameraHelper::ActivateARCamera(true);
    EXPECT_EQ(log.Count(LogType::Error, "!!! arCamera is NULL !!!"), 1u);
    EXPECT_EQ(ar::ArEngine::State(), ar::InitState::NotInitialized);
}

TEST_F(ArCameraHelperTest, ActivateOnStartSwitchesTheCameraOnBeforeTheFirstFrame) {
    MakeArCamera();
    MakeHelper(true);
    world.Step();
    EXPECT_TRUE(ArCameraHelper::IsARCameraEnabled());
    EXPECT_EQ(ArCameraHelper::ARCamera(), camera);
}

TEST_F(ArCameraHelperTest, SecondTapRestartsTheFocusHold) {
    MakeArCamera();
    MakeHelper();
    world.Step();
    SwitchOn();
    const double t0 = world.time().time;
    Tap();
    EXPECT_EQ(ar::CameraDevice::focusMode(), ar::FocusMode::TriggerAuto);
    StepUntil(t0 + 2.0);
    Tap();
    // The first hold would end near t0 + 2.5. The tap at 2.0 moves the end to about 4.5, so the
    // pass must still hold at 4.4 and be over at 4.6.
    StepUntil(t0 + 4.4);
    EXPECT_EQ(ar::CameraDevice::focusMode(), ar::FocusMode::TriggerAuto);
    StepUntil(t0 + 4.6);
    EXPECT_EQ(ar::CameraDevice::focusMode(), ar::FocusMode::ContinuousAuto);
}

TEST_F(ArCameraHelperTest, OneTapHoldsTheFocusPassForTwoAndAHalfSeconds) {
    MakeArCamera();
    MakeHelper();
    world.Step();
    SwitchOn();
    const double t0 = world.time().time;
    Tap();
    StepUntil(t0 + 2.4);
    EXPECT_EQ(ar::CameraDevice::focusMode(), ar::FocusMode::TriggerAuto);
    StepUntil(t0 + 2.6);
    EXPECT_EQ(ar::CameraDevice::focusMode(), ar::FocusMode::ContinuousAuto);
}

TEST_F(ArCameraHelperTest, TapsWhileTheCameraIsOffAreIgnored) {
    MakeArCamera();
    MakeHelper();
    world.Step();
    // The mode is set by hand because no activation has run here; a tap that was handled would
    // turn it into TriggerAuto.
    ar::CameraDevice::SetFocusMode(ar::FocusMode::ContinuousAuto);
    Tap();
    EXPECT_EQ(ar::CameraDevice::focusMode(), ar::FocusMode::ContinuousAuto);
}

}  // namespace
}  // namespace korvel
