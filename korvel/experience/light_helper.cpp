/*
 * Turns on one of three light rigs and turns off the other two, and passes named triggers to an
 * animator on the same object. The static calls reach the component that woke last; before that,
 * or after the static reset, they do nothing.
 */
#include "korvel/experience/light_helper.h"

#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"

namespace korvel {

engine::Ref<LightHelper> LightHelper::instance_;

struct LightHelperStatics {
    static void Reset() { LightHelper::instance_.reset(); }
};
KORVEL_STATIC_RESET(LightHelperState) {
    LightHelperStatics::Reset();
}

KORVEL_REGISTER(LightHelper) {
    KORVEL_FIELD(mainLights);
    KORVEL_FIELD(campLights);
    KORVEL_FIELD(lakeLights);
}

void LightHelper::Awake() {
    instance_ = this;
    myAnim = GetComponent<engine::Animator>();
}

// A rig that is not set is skipped while the others still switch. The rigs do not need the
// animator, which may be null.
void LightHelper::Switch(bool main, bool camp, bool lake) {
    LightHelper* self = instance_.get();
    if (!self) return;
    if (auto* o = self->mainLights.get()) o->SetActive(main);
    if (auto* o = self->campLights.get()) o->SetActive(camp);
    if (auto* o = self->lakeLights.get()) o->SetActive(lake);
}

void LightHelper::ActivateMainLights() {
    Switch(true, false, false);
}
void LightHelper::ActivateCampLights() {
    Switch(false, true, false);
}
void LightHelper::ActivateLakeLights() {
    Switch(false, false, true);
}

void LightHelper::ChangeLight(const std::string& trigger) {
    LightHelper* self = instance_.get();
    if (!self) return;
    if (engine::Animator* anim = self->myAnim.get()) anim->SetTrigger(trigger);
}

}  // namespace korvel
