/*
 * Moves a card from two inputs, dragging and the scrollbar. Drag events and the back key only
 * leave a note in dragY_ and backPressed_, which FixedUpdate consumes; the scrollbar's listener
 * places the card directly through ScrollTo. Initialize finds the card, backdrop and scrollbar,
 * and the code using them checks for null, so a scene lacking one still runs.
 */
#include "korvel/app/about_page.h"

#include <algorithm>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "korvel/app/page_manager.h"
#include "korvel/services/analytics_helper.h"
#include "korvel/util/app_addresses.h"
#include "korvel/util/utils.h"
#include "platform/android/shell.h"

namespace korvel {

KORVEL_REGISTER(AboutPage) {
    KORVEL_FIELD(minY);
    KORVEL_FIELD(maxY);
    KORVEL_OP(HandleBackButton);
    KORVEL_OP(HandleMenuButton);
    KORVEL_OP(HandlePlayButton);
    KORVEL_OP(HandleWebButton);
    KORVEL_OP(ScrollTo);
}

// The card is the drag component's own transform. Null when there is no drag or its transform is
// not a UIRect, so callers must check.
engine::UIRect* AboutPage::card() const {
    UIDrag* d = drag.get();
    return d ? dynamic_cast<engine::UIRect*>(&d->transform()) : nullptr;
}

void AboutPage::Initialize() {
    // Has to be set before the ResetPage call at the end, which puts the card there.
    startPos_ = {0, minY};
    backdrop = Utils::FindComponent<UIFader>(transform().parent(), "Backdrop");
    Utils::SetListener(Utils::FindComponent<engine::Button>(this, "BackButton"),
                       [this] { HandleBackButton(); });
    Utils::SetListener(Utils::FindComponent<engine::Button>(this, "MenuButton"),
                       [this] { HandleMenuButton(); });

    // Listeners are added beside any others; a repeated initialisation replaces only its own.
    if (UIDrag* old = drag.get()) old->onDrag.RemoveListener(dragListener_);
    // The panel is looked up below "DragCropped"; without either object drag is null, and the two
    // buttons on the card stay unbound.
    const engine::SceneObject* cropped = Utils::FindSceneObject(&transform(), "DragCropped");
    drag = cropped ? Utils::FindComponent<UIDrag>(&cropped->transform(), "DragPanel") : nullptr;
    if (UIDrag* d = drag.get())
        dragListener_ =
            d->onDrag.AddListener([this](engine::PointerEventData& e) { OnDragCard(e); });

    if (engine::Scrollbar* old = scroll.get())
        old->onValueChanged().RemoveListener(scrollListener_);
    scroll = Utils::FindComponent<engine::Scrollbar>(this, "ScrollBar");
    if (engine::Scrollbar* s = scroll.get())
        scrollListener_ = s->onValueChanged().AddListener([this](float value) { ScrollTo(value); });

    if (UIDrag* d = drag.get()) {
        Utils::SetListener(Utils::FindComponent<engine::Button>(d, "ScanLabel"),
                           [this] { HandlePlayButton(); });
        Utils::SetListener(Utils::FindComponent<engine::Button>(d, "ContactButton"),
                           [this] { HandleWebButton(); });
    }
    // Comes last because it needs the card and scrollbar found above.
    ResetPage();
}

void AboutPage::OnEnable() {
    if (UIFader* b = backdrop.get()) b->FadeIn(kBackdropFade);
}

engine::Routine AboutPage::TransitionOut() {
    // Not awaited, so the fade is started before the base page's own transition and does not hold
    // it up.
    if (UIFader* b = backdrop.get()) b->FadeOut(kBackdropFade);
    co_await Page::TransitionOut();
}

void AboutPage::ResetPage() {
    backPressed_ = false;  // a press held when the page was left belongs to that visit
    if (engine::UIRect* c = card()) c->SetAnchoredPosition(startPos_);
    if (engine::Scrollbar* s = scroll.get()) s->SetValue(0);
}

void AboutPage::HandleBackButton() {
    PageManager::PreviousPage();
}

void AboutPage::HandleMenuButton() {
    PageManager::ShowModalPopup("MenuPage");
}

void AboutPage::HandlePlayButton() {
    PageManager::PageTransition("ScanOverlay");
}

void AboutPage::HandleWebButton() {
    const std::string url = AppAddresses::Current().ContactPage();
    AnalyticsHelper::LogEvent("Sent to site", "Webpage", "Contact Page: " + url);
    platform::android::OpenUrl(url);
}

void AboutPage::OnDragCard(engine::PointerEventData& pointerEvent) {
    // Several drag events may arrive between two fixed steps, so their movements are summed.
    dragY_ += pointerEvent.delta.y;
}

void AboutPage::OnBackKey() {
    backPressed_ = true;
}

void AboutPage::FixedUpdate() {
    // The page acts on the physics rate; a press in a frame without a fixed step waits here.
    if (backPressed_) {
        // Cleared before the OnTop test, so a press made while this page is covered is dropped and
        // does not act later.
        backPressed_ = false;
        if (OnTop()) PageManager::PreviousPage();
    }
    if (dragY_ == 0) return;
    engine::UIRect* c = card();
    if (!c) {
        // Without a card the movement is discarded, or it would pile up and make the card jump
        // once one is there.
        dragY_ = 0;
        return;
    }
    // The pending movement is cut so that the card lands exactly on the limit. With maxY 305, y
    // 290 and dragY_ 40, the sum 330 is 25 too far, so dragY_ becomes 15. With minY -150, y -140
    // and dragY_ -30, dragY_ becomes -10.
    const float y = c->anchoredPosition().y;
    if (y + dragY_ > maxY)
        dragY_ -= y + dragY_ - maxY;
    else if (y + dragY_ < minY)
        dragY_ += minY - y - dragY_;
    const engine::Vec2 moved = c->anchoredPosition() + engine::Vec2{0, dragY_};
    c->SetAnchoredPosition(moved);
    // The inverse of ScrollTo: with the default limits, y 77.5 gives 227.5 / 455 = 0.5. Equal
    // limits give 0 instead of a division by zero.
    if (engine::Scrollbar* s = scroll.get())
        s->SetValue(maxY > minY ? (moved.y - minY) / (maxY - minY) : 0.0f);
    dragY_ = 0;
}

void AboutPage::ScrollTo(float value) {
    // Values outside [0, 1] are clamped, so the card cannot leave its limits this way.
    const float y = minY + (maxY - minY) * std::clamp(value, 0.0f, 1.0f);
    std::ostringstream text;
    text << y;
    engine::Log::Info(text.str());
    if (engine::UIRect* c = card()) c->SetAnchoredPosition({0, y});
}

}  // namespace korvel
