#pragma once
// AboutPage: a full-screen page with a vertically dragged card and a scrollbar. Drag movement is
// collected between fixed steps and applied on the next one, clamped to [minY, maxY]; the
// scrollbar shows and sets the card's place. Entering the page puts the card back at its rest
// position (0, minY). The backdrop fades in when the page is shown and out when it is left.
#include "engine/math/vec.h"
#include "engine/scene/ref.h"
#include "engine/ui/pointer_event.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/ui_rect.h"
#include "korvel/app/page.h"
#include "korvel/tween/ui_fader.h"
#include "korvel/ui/ui_drag.h"

namespace korvel {

class AboutPage : public Page {
    KORVEL_TYPE(AboutPage, Page);

    AboutPage() = default;

    // Seconds of the backdrop's fade in.
    static constexpr float kBackdropFade = 0.5f;

    // Scene settings: the card's lowest and highest anchored y.
    float minY = -150;
    float maxY = 305;

    // Finds the backdrop, the card and the scrollbar and binds the buttons.
    void Initialize() override;
    // Card at its rest position, scrollbar at 0.
    void ResetPage() override;
    // Fades the backdrop out with the page, so the view behind the UI (the camera image of the
    // scan overlay) shows again once the page is left.
    using Page::TransitionOut;
    engine::Routine TransitionOut() override;
    // Back through the page history.
    void HandleBackButton();
    // Opens the menu popup.
    void HandleMenuButton();
    // Back to the scan overlay.
    void HandlePlayButton();
    // Sends "Sent to site", then opens the brand owner's contact page.
    void HandleWebButton();
    // Collects the drag's vertical movement for the next fixed step.
    void OnDragCard(engine::PointerEventData& pointerEvent);
    // Holds the press for the next fixed step, which goes back through the page history.
    void OnBackKey() override;
    // Puts the card at the scrolled place: y = minY + (maxY - minY) x value (value in [0, 1]).
    void ScrollTo(float value);

    // The card's rest position, (0, minY).
    engine::Vec2 startPos() const { return startPos_; }
    // Drag movement collected since the last fixed step.
    float dragY() const { return dragY_; }

  protected:
    void OnEnable() override;
    void FixedUpdate() override;

  private:
    engine::UIRect* card() const;

    engine::Vec2 startPos_;
    engine::Ref<UIFader> backdrop;
    engine::Ref<UIDrag> drag;
    engine::Ref<engine::Scrollbar> scroll;
    float dragY_ = 0;
    bool backPressed_ = false;
    int dragListener_ = 0;
    int scrollListener_ = 0;
};

}  // namespace korvel
