#pragma once
// PopupHelper: the information pop-ups of the four places, each with two pages the arrows page
// between (a glide three times the remaining distance per second), sliding in ("Popup") and out
// ("SlideDown") by animation, and a countdown that sends "Next" to the experience once a pop-up
// has been shown for 10 seconds. The back key goes back one page whatever is on top.
#include <array>

#include "engine/anim/animator.h"
#include "engine/math/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/button.h"
#include "engine/ui/group_opacity.h"
#include "engine/ui/ui_rect.h"
#include "korvel/tween/ui_fader.h"

namespace korvel {

class PopupHelper : public engine::Behaviour {
    KORVEL_TYPE(PopupHelper, engine::Behaviour);

  public:
    PopupHelper() = default;

    static constexpr int nPages = 2;
    static constexpr float snapSpeed = 3.0f;
    static constexpr float kArrowFade = 0.5f;
    using Pages = std::array<engine::Ref<engine::UIRect>, nPages>;

    // The pop-ups of the scene (null without them).
    static PopupHelper* instance() { return instance_.get(); }

    // Shows that place's pop-up, only while canTransition and none is visible.
    static void SetGGBPopup();
    static void SetCampPopup();
    static void SetSunflowerPopup();
    static void SetLakePopup();
    // Slides the pop-up out (the pop-up objects stay active for the animation).
    static void HidePopup();
    // As HidePopup, and deactivates all four pop-ups.
    static void HideAll();

    void ResetTimer() { timer = 0; }
    // Animation hook: the slide has ended, a pop-up may open again.
    void TransitionReady() { canTransition = true; }
    // First page in view, the other one step to its right; arrows: left out, right in.
    void ResetPage();
    // Arrow handler: -1 back a page, 1 forward.
    void HandleSkipButton(int dir);

    // State (public as the pop-up button and the director read and set it).
    Pages GGBPages, CampPages, SunflowerPages, LakePages;
    Pages currentPages;
    engine::Vec2 tabOnPos{0, 0};
    engine::Vec2 tabOffPos{1.5f, 0};
    int currentPage = 0, nextPage = 0;
    bool isVisible = false;
    bool timerCountDown = false;
    bool canTransition = true;
    float timer = 0;
    float autoPlayAtSeconds = 10;  // scene setting: the countdown's limit
    float dragX = 0;

    engine::SceneObject* popup(int index) const { return popups_[index].get(); }

  protected:
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

  private:
    static void Show(int place);
    void FadeArrows(bool leftIn, bool rightIn);
    void Hide(bool deactivate);
    friend struct PopupHelperStatics;
    static engine::Ref<PopupHelper> instance_;
    std::array<engine::Ref<engine::SceneObject>, 4> popups_;  // ggb, camp, flowers, lake
    engine::Ref<engine::Button> leftArrow, rightArrow;
    engine::Ref<UIFader> leftFade, rightFade;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::GroupOpacity> group_;
};

}  // namespace korvel
