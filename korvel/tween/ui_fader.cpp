/*
 * Fades a group's alpha with two linked routines: FadeCR on this component starts a tween on the
 * Animo runner and waits for it, so fading() stays true until the tween ends. FadeIn and FadeOut
 * both call StopFade before anything else.
 */
#include "korvel/tween/ui_fader.h"

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "korvel/tween/animo.h"

namespace korvel {

KORVEL_REGISTER(UIFader) {
    type.Operation("FadeIn", &Self::FadeIn);
    type.Operation("FadeOut", &Self::FadeOut);
}

engine::GroupOpacity* UIFader::group() {
    if (!groupLookedUp_) {
        // Set before the result is known, so a missing group is looked up and warned about once.
        groupLookedUp_ = true;
        group_ = GetComponent<engine::GroupOpacity>();
        if (!group_)
            engine::Log::Warning("UIFader on '" + name() + "' has no group opacity to fade");
    }
    return group_.get();
}

float UIFader::alpha() {
    engine::GroupOpacity* g = group();
    return g ? g->alpha() : 1.0f;
}

void UIFader::SetAlpha(float value) {
    if (engine::GroupOpacity* g = group()) g->SetAlpha(value);
}

void UIFader::FadeIn(float duration) {
    StopFade();
    if (!isActiveAndEnabled()) {
        SetAlpha(1);
        return;
    }
    faderCR = StartRoutine(FadeCR(1, duration));
}

void UIFader::FadeOut(float duration) {
    StopFade();
    if (!isActiveAndEnabled()) {
        SetAlpha(0);
        return;
    }
    faderCR = StartRoutine(FadeCR(0, duration));
}

void UIFader::StopFade() {
    if (faderCR) StopRoutine(faderCR);
    // Stopping FadeCR ends only the wait; the tween belongs to the Animo runner and would go on
    // writing the alpha.
    Animo::Kill(tweenCR);
    faderCR = {};
    tweenCR = {};
}

engine::Routine UIFader::FadeCR(float target, float duration) {
    const float a = alpha();
    // At alpha 0.25 with duration 2, fading in takes 1.5 s and fading out 0.5 s.
    const float time = target > 0 ? duration * (1 - a) : duration * a;
    // The tween runs on the Animo runner and may outlive this fader: it holds a weak reference.
    engine::Ref<UIFader> self(this);
    tweenCR = Animo::Anim(
        a, target, time,
        [self](float v) {
            if (UIFader* fader = self.get()) fader->SetAlpha(v);
        },
        Curve::easeInEaseOut);
    co_await tweenCR;
}

}  // namespace korvel
