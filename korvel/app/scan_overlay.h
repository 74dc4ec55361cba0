#pragma once
// ScanOverlay: the home page shown while scanning a label over the AR camera image. Entering it
// starts the AR camera when the camera permission is granted (and shows "NoCameraDialog" when it
// is not); leaving it stops the camera. While it is on top it takes the waiting push message; the
// page manager hands it the back key. The tracking handlers, the scene director and the map drive
// its target frame, help text and caption through the statics.
#include <string>

#include "engine/scene/ref.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_object.h"
#include "korvel/app/page.h"
#include "korvel/tween/ui_fader.h"

namespace korvel {

class ScanOverlay : public Page {
    KORVEL_TYPE(ScanOverlay, Page);

    ScanOverlay() = default;

    // Seconds of a full fade of the target frame.
    static constexpr float kTargetFadeDuration = 0.5f;

    // Finds the target frame, help text and caption, binds the menu and info buttons, and hides
    // the target frame.
    void Initialize() override;
    // Starts the AR camera (with permission), fades in, shows "NoCameraDialog" without permission.
    using Page::TransitionIn;
    engine::Routine TransitionIn() override;
    // Fades out, then stops the AR camera.
    using Page::TransitionOut;
    engine::Routine TransitionOut() override;

    // Fades the scanning target frame in (true) or out (false) over 0.5 s x the alpha to go.
    static void FadeTargetUI(bool shouldFadeIn);
    // Shows or hides the help text.
    static void ActivateHelperText(bool on);
    // The help text over the camera image ("HelperText"), or null.
    static engine::SceneObject* helperText() { return helperText_.get(); }
    // The caption the map shows and hides ("PopupText"), or null.
    static engine::SceneObject* popupText() { return popupText_.get(); }

    // Toggles the "MenuPage" popup (closing any other popup first).
    void HandleMenuButton();
    // Toggles the "WalkthroughPage" popup (closing any other popup first).
    void HandleInfoButton();
    // Takes the waiting push message and acts on its keys in order: "show-menu",
    // "launch-holiday-tips", "show-page", "open-url".
    void HandlePushNotification();

    // While scanning, the back key goes back through the page history (or sends the app to the
    // background at its root).
    void OnBackKey() override;

    // True from the end of the transition in to the start of the transition out.
    bool isActive() const { return active; }

  protected:
    void Update() override;

  private:
    friend struct ScanOverlayStatics;
    static void OpenPushUrl(const std::string& url);

    static engine::Ref<UIFader> targetUI;
    static engine::Ref<engine::SceneObject> helperText_;
    static engine::Ref<engine::SceneObject> popupText_;
    bool active = false;
};

}  // namespace korvel
