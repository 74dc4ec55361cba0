/*
 * Drives alpha tweens for a page and for panels inside it. The page manager awaits TransitionIn
 * and TransitionOut, which share one tween handle, so a new page fade stops the one before it. The
 * panel fades return their handle to the caller instead and keep currentGroup up to date. Tween
 * callbacks hold references and check them on each step, since a page or group may go away during
 * a fade.
 */
#include "korvel/app/page.h"

#include "engine/core/type_builder.h"
#include "korvel/app/page_manager.h"
#include "korvel/tween/animo.h"

namespace korvel {

KORVEL_REGISTER(Page) {
    KORVEL_FIELD(isPopup);
}

namespace {

// A setter that writes a group's alpha while the group exists.
Setter<float> AlphaSetter(engine::Ref<engine::GroupOpacity> group) {
    return [group](float v) {
        if (engine::GroupOpacity* g = group.get()) g->SetAlpha(v);
    };
}

}  // namespace

engine::GroupOpacity* Page::opacityGroup() {
    // An empty cached reference causes a new lookup, so a group added or replaced later is still
    // found.
    if (!opacityGroupLookedUp_ || !opacityGroup_) {
        opacityGroupLookedUp_ = true;
        opacityGroup_ = GetComponent<engine::GroupOpacity>();
    }
    return opacityGroup_.get();
}

float Page::alpha() {
    engine::GroupOpacity* g = opacityGroup();
    return g ? g->alpha() : 1.0f;
}

void Page::SetAlpha(float value) {
    if (engine::GroupOpacity* g = opacityGroup()) g->SetAlpha(value);
}

bool Page::OnTop() const {
    // An open popup takes input from the page below it, and from other popups lower in the stack.
    if (Page* popup = PageManager::CurrentPopup()) return popup == this;
    return !isPopup && PageManager::CurrentPage() == this;
}

engine::Routine Page::TransitionIn() {
    Animo::Kill(pageFadeCR_);
    SetAlpha(0);
    pageFadeCR_ = Animo::Anim(0.0f, 1.0f, PageManager::kFadeDuration, AlphaSetter(opacityGroup()),
                              Curve::easeInEaseOut);
    // The local copy keeps this routine waiting on its own tween even if a later fade overwrites
    // pageFadeCR_.
    engine::RoutineHandle tween = pageFadeCR_;
    co_await tween;
}

engine::Routine Page::TransitionOut() {
    // A fade in still running (a popup closed as it appears) stops here instead of fighting.
    Animo::Kill(pageFadeCR_);
    // The time shrinks with the alpha left: a popup closed at alpha 0.4 fades out in 0.5 x 0.4 =
    // 0.2 s.
    const float a = alpha();
    pageFadeCR_ = Animo::Anim(a, 0.0f, PageManager::kFadeDuration * a, AlphaSetter(opacityGroup()),
                              Curve::easeInEaseOut);
    engine::RoutineHandle tween = pageFadeCR_;
    co_await tween;
}

engine::RoutineHandle Page::FadeIn(engine::GroupOpacity* inGroup, float duration) {
    engine::GroupOpacity* g = inGroup ? inGroup : opacityGroup();
    if (!g) return {};
    if (!g->sceneObject().activeSelf()) {
        g->sceneObject().SetActive(true);
        g->SetAlpha(0);
    }
    // Read after the reset above, so a group just activated gets the full duration, while one at
    // 0.25 gets three quarters of it.
    const float a = g->alpha();
    return Animo::Anim(a, 1.0f, duration * (1 - a), AlphaSetter(g), Curve::easeInEaseOut);
}

engine::RoutineHandle Page::FadeOut(engine::GroupOpacity* outGroup, float duration) {
    engine::GroupOpacity* g = outGroup ? outGroup : opacityGroup();
    if (!g || !g->sceneObject().activeSelf()) return {};
    const float a = g->alpha();
    engine::Ref<engine::GroupOpacity> group(g);
    engine::Ref<Page> self(this);
    return Animo::Anim(
        a, 0.0f, duration * a,
        [group, self](float v) {
            engine::GroupOpacity* target = group.get();
            if (!target) return;
            target->SetAlpha(v);
            // Deactivation hangs on the step that delivers exactly 0; until then the group stays
            // active.
            if (v == 0) {
                target->sceneObject().SetActive(false);
                if (Page* page = self.get()) page->currentGroup.reset();
            }
        },
        Curve::easeInEaseOut);
}

engine::RoutineHandle Page::FadeTransition(engine::GroupOpacity* outGroup,
                                           engine::GroupOpacity* inGroup, float duration) {
    const float h = duration * 0.5f;
    currentGroup.reset();
    // With nothing to fade out, currentGroup is set at once. If inGroup is null too, FadeIn falls
    // back to the page's own group.
    if (!outGroup) {
        currentGroup = inGroup;
        return FadeIn(inGroup, h);
    }
    if (!inGroup) return FadeOut(outGroup, h);
    engine::Ref<engine::GroupOpacity> out(outGroup), in(inGroup);
    engine::Ref<Page> self(this);
    return Animo::Anim(
        outGroup->alpha(), 0.0f, h,
        [out, in, self, h](float v) {
            engine::GroupOpacity* target = out.get();
            if (!target) return;
            target->SetAlpha(v);
            // The incoming group starts only once the outgoing one is at 0 and inactive, so the
            // two are not blended; with a duration of 0.5, each half gets up to 0.25 s.
            if (v != 0) return;
            target->sceneObject().SetActive(false);
            Page* page = self.get();
            if (!page) return;
            if (engine::GroupOpacity* next = in.get()) page->FadeIn(next, h);
            page->currentGroup = in;
        },
        Curve::easeInEaseOut);
}

}  // namespace korvel
