#pragma once
// LightHelper: three light rigs (main, camp, lake) switched on one at a time, and the animation
// controller on the same object that plays light transitions ("MtC", "CtM", "MtL", "LtM",
// "Reset").
#include <string>

#include "engine/anim/animator.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/scene_object.h"

namespace korvel {

class LightHelper : public engine::Behaviour {
    KORVEL_TYPE(LightHelper, engine::Behaviour);

  public:
    LightHelper() = default;

    // The light component of the scene (null before it is created).
    static LightHelper* instance() { return instance_.get(); }

    // Main on, camp off, lake off (in that order); the others likewise.
    static void ActivateMainLights();
    static void ActivateCampLights();
    static void ActivateLakeLights();
    // Sets `trigger` on the light controller; nothing before the light component exists.
    static void ChangeLight(const std::string& trigger);

    // Scene settings: the three rigs.
    engine::Ref<engine::SceneObject> mainLights, campLights, lakeLights;

  protected:
    void Awake() override;

  private:
    static void Switch(bool main, bool camp, bool lake);
    friend struct LightHelperStatics;
    static engine::Ref<LightHelper> instance_;
    engine::Ref<engine::Animator> myAnim;
};

}  // namespace korvel
