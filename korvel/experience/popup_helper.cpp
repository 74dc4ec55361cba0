/*
 * Shows one of four place pop-ups at a time and glides between its pages. The static calls reach
 * the scene's object through `instance_`; Show copies the chosen place's page references into
 * `currentPages`, lays the pages out and triggers the animation. The arrow handler merely picks
 * `nextPage`, and Update moves the pages there over the following frames. FixedUpdate runs a
 * separate countdown, which is switched on through the public `timerCountDown`.
 */
#include "korvel/experience/popup_helper.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/static_reset.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/input/input.h"
#include "korvel/app/page_manager.h"
#include "korvel/experience/korvel_object_handler.h"
#include "korvel/experience/map_helper.h"
#include "korvel/tween/animo.h"
#include "korvel/util/utils.h"

namespace korvel {

engine::Ref<PopupHelper> PopupHelper::instance_;

// The friend declared in the header, which lets the static reset below reach the private
// reference.
struct PopupHelperStatics {
    static void Reset() { PopupHelper::instance_.reset(); }
};
KORVEL_STATIC_RESET(PopupHelperState) {
    PopupHelperStatics::Reset();
}

KORVEL_REGISTER(PopupHelper) {
    KORVEL_FIELD(autoPlayAtSeconds);
    KORVEL_FIELD(isVisible);
    KORVEL_FIELD(timerCountDown);
    KORVEL_FIELD(canTransition);
    KORVEL_FIELD(currentPage);
    KORVEL_FIELD(nextPage);
    KORVEL_OP(ResetTimer);
    KORVEL_OP(TransitionReady);
    KORVEL_OP(ResetPage);
    KORVEL_OP(HandleSkipButton);
}

namespace {
// The order is the place number used by the page lists in Awake, by `popups_` and by Show; all
// must change together.
constexpr const char* kMasks[4] = {"GGBMask", "CampMask", "SunflowerMask", "LakeMask"};
}  // namespace

void PopupHelper::Awake() {
    instance_ = this;
    animator = GetComponent<engine::Animator>();
    group_ = GetComponent<engine::GroupOpacity>();
    leftArrow = Utils::FindComponent<engine::Button>(&transform(), "Swipe/BackButton");
    rightArrow = Utils::FindComponent<engine::Button>(&transform(), "Swipe/ForwardButton");
    leftFade = leftArrow ? leftArrow->GetComponent<UIFader>() : nullptr;
    rightFade = rightArrow ? rightArrow->GetComponent<UIFader>() : nullptr;
    FadeArrows(false, false);
    Utils::SetListener(leftArrow.get(), [this] { HandleSkipButton(-1); });
    Utils::SetListener(rightArrow.get(), [this] { HandleSkipButton(1); });
    // Looks up paths such as "CampMask/Page1". A page that is not found stays null, and the code
    // that moves pages skips it.
    Pages* pages[4] = {&GGBPages, &CampPages, &SunflowerPages, &LakePages};
    for (int i = 0; i < nPages; ++i)
        for (int p = 0; p < 4; ++p)
            (*pages[p])[std::size_t(i)] = Utils::FindComponent<engine::UIRect>(
                &transform(), std::string(kMasks[p]) + "/Page" + std::to_string(i));
    for (int p = 0; p < 4; ++p) {
        popups_[std::size_t(p)] = Utils::FindSceneObject(&transform(), kMasks[p]);
        if (auto* o = popups_[std::size_t(p)].get()) o->SetActive(false);
    }
    // Gives Update a valid set of pages before the first Show.
    currentPages = GGBPages;
    ResetPage();
    // ResetPage has just made the group interactable and faded the right arrow in; both are undone
    // here because no pop-up is open yet.
    if (auto* g = group_.get()) g->SetInteractable(false);
    FadeArrows(false, false);
}

void PopupHelper::FadeArrows(bool leftIn, bool rightIn) {
    if (auto* f = leftFade.get()) leftIn ? f->FadeIn(kArrowFade) : f->FadeOut(kArrowFade);
    if (auto* f = rightFade.get()) rightIn ? f->FadeIn(kArrowFade) : f->FadeOut(kArrowFade);
}

void PopupHelper::ResetPage() {
    if (auto* g = group_.get()) g->SetInteractable(true);
    currentPage = nextPage = 0;
    for (Pages* pages : {&GGBPages, &CampPages, &SunflowerPages, &LakePages})
        for (int i = 0; i < nPages; ++i)
            if (engine::UIRect* page = (*pages)[std::size_t(i)].get())
                page->SetAnchoredPosition(i == currentPage
                                              ? tabOnPos
                                              : engine::Vec2{tabOffPos.x * float(i), tabOffPos.y});
    FadeArrows(false, true);
}

// `place` must be 0 to 3, as it indexes the page lists unchecked. `isVisible` blocks a second call
// until Hide clears it.
void PopupHelper::Show(int place) {
    PopupHelper* self = instance_.get();
    if (!self || !self->canTransition || self->isVisible) return;
    if (auto* g = self->group_.get()) g->SetBlocksInput(true);
    // Clears a slide-out request left by Hide, so that it cannot act on the pop-up now opening.
    if (auto* a = self->animator.get()) a->ResetTrigger("SlideDown");
    for (int p = 0; p < 4; ++p)
        if (auto* o = self->popups_[std::size_t(p)].get()) o->SetActive(p == place);
    Pages* pages[4] = {&self->GGBPages, &self->CampPages, &self->SunflowerPages, &self->LakePages};
    self->currentPages = *pages[place];
    self->ResetPage();
    if (auto* a = self->animator.get()) a->SetTrigger("Popup");
    self->isVisible = true;
    MapHelper::SwapOnColor();
}

void PopupHelper::SetGGBPopup() {
    Show(0);
}
void PopupHelper::SetCampPopup() {
    Show(1);
}
void PopupHelper::SetSunflowerPopup() {
    Show(2);
}
void PopupHelper::SetLakePopup() {
    Show(3);
}

void PopupHelper::Hide(bool deactivate) {
    FadeArrows(false, false);
    if (auto* g = group_.get()) g->SetInteractable(false);
    if (auto* a = animator.get()) a->SetTrigger("SlideDown");
    if (auto* g = group_.get()) g->SetBlocksInput(false);
    // Cleared as soon as the slide begins, not when it ends; `canTransition` is the flag that can
    // hold back the next Show meanwhile.
    isVisible = false;
    MapHelper::SwapOffColor();
    if (deactivate)
        for (auto& p : popups_)
            if (auto* o = p.get()) o->SetActive(false);
}

void PopupHelper::HidePopup() {
    if (PopupHelper* self = instance_.get()) self->Hide(false);
}

void PopupHelper::HideAll() {
    if (PopupHelper* self = instance_.get()) self->Hide(true);
}

void PopupHelper::HandleSkipButton(int dir) {
    engine::UIRect* page0 = currentPages[0].get();
    const float x = page0 ? page0->anchoredPosition().x : 0.0f;
    // The page in view is read from the position of page 0, not from `currentPage`, so a press
    // during a glide counts from the nearest page: x = -1.5 gives 1, x = -0.6 gives 0.
    // `tabOffPos.x` must not be 0.
    const int displayed = -int(std::lround(x / tabOffPos.x));
    nextPage = std::clamp(dir + displayed, 0, nPages - 1);
    // Showing just the opposite arrow fits two pages; a middle page would need both.
    if (dir == 1)
        FadeArrows(true, false);
    else if (dir == -1)
        FadeArrows(false, true);
    timer = 0;
}

void PopupHelper::Update() {
    // Handled before the page check, so the key works even when the current pages are missing.
    if (engine::Input::GetKeyDown(engine::Key::Escape)) PageManager::PreviousPage();
    engine::UIRect* page0 = currentPages[0].get();
    if (!page0) return;
    const float x0 = page0->anchoredPosition().x;
    const float d = -tabOffPos.x * float(nextPage) - x0;
    // Moves a share of the remaining distance: from x 0 towards page 1, `d` is -1.5, and a 0.02 s
    // frame moves -0.09. A long frame could overshoot, which the clamp below stops.
    dragX = d * snapSpeed * engine::Time::SmoothDeltaTime();
    // A proportional step would keep shrinking without arriving, so the last 0.01 is covered in
    // one go, and only then does `currentPage` change.
    if (std::abs(d) < 0.01f) {
        dragX = d;
        currentPage = nextPage;
    }
    if (dragX == 0) return;
    // Page 0 ends between -tabOffPos.x and 0.
    dragX = std::clamp(dragX, -tabOffPos.x - x0, -x0);
    // The same step for every page keeps their spacing. The height follows the eased distance from
    // the centre, which shows only if the on and off positions differ in y.
    for (auto& ref : currentPages) {
        engine::UIRect* page = ref.get();
        if (!page) continue;
        const float nx = page->anchoredPosition().x + dragX;
        const float t =
            Animo::easeInEaseOutCurve(std::clamp(std::abs(nx / tabOffPos.x), 0.0f, 1.0f));
        page->SetAnchoredPosition({nx, engine::Lerp(tabOnPos.y, tabOffPos.y, t)});
    }
    dragX = 0;
}

void PopupHelper::FixedUpdate() {
    if (timerCountDown) timer += engine::Time::FixedDeltaTime();
    // Tested even while the countdown is off, so the limit must be above 0; at 0 this would fire
    // at every step. Switching the countdown off keeps the elapsed time, and firing clears it.
    if (timer >= autoPlayAtSeconds) {
        KorvelObjectHandler::CallAnim("Next");
        timerCountDown = false;
        timer = 0;
    }
}

}  // namespace korvel
