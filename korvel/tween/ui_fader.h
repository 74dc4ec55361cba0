#pragma once
// UIFader: fades the group opacity on its own object. A fade's time is scaled by the alpha still
// to go, so reversing a half-finished fade takes half the time. A new fade stops the one in
// progress first. The fader only changes the alpha: it never (de)activates its object and leaves
// the group's interactable and blocks-input flags alone.
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/ui/group_opacity.h"

namespace korvel {

class UIFader : public engine::Behaviour {
    KORVEL_TYPE(UIFader, engine::Behaviour);

    UIFader() = default;

    // Fades the alpha to 1 over duration x (1 - alpha); at once when the fader is not active.
    void FadeIn(float duration);
    // Fades the alpha to 0 over duration x alpha; at once when the fader is not active.
    void FadeOut(float duration);

    // The group's alpha (1 when the object has no group opacity).
    float alpha();
    void SetAlpha(float value);
    // True while a fade runs.
    bool fading() const { return faderCR.running(); }

  private:
    void StopFade();
    engine::Routine FadeCR(float target, float duration);
    engine::GroupOpacity* group();

    engine::Ref<engine::GroupOpacity> group_;
    bool groupLookedUp_ = false;
    engine::RoutineHandle faderCR;  // the fade's own routine, on this fader
    engine::RoutineHandle tweenCR;  // the tween it runs, on the Animo runner
};

}  // namespace korvel
