#pragma once
// KorvelObjectHandler: on the experience root. Attaches the root to a found label's content
// anchor (and starts the experience with "Start"), detaches it again (parking it out of sight at
// (1000, 1000, 1000)), and sends the experience's triggers and booleans to every animation
// controller of the experience at once.
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/math/math.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"
#include "engine/scene/transform.h"

namespace korvel {

class KorvelObjectHandler : public engine::Behaviour {
    KORVEL_TYPE(KorvelObjectHandler, engine::Behaviour);

  public:
    KorvelObjectHandler() = default;

    // Where a detached experience waits, out of the camera's sight.
    static constexpr engine::Vec3 kParkedPosition{1000, 1000, 1000};

    // The handler of the scene, set when it is created (null without one).
    static KorvelObjectHandler* Instance() { return instance_.get(); }

    // Makes the root a child of `parent` with a zero local pose, sends "Start" and makes the map
    // interactable.
    static void ParentTo(engine::Transform* parent);
    // Sends "Reset", stops the scene audio, hides the back button, detaches and parks the root.
    static void UnParent();
    // On every controller, in list order: resets "L1" to "L4" and "Next", then sets `trigger`.
    static void CallAnim(const std::string& trigger);
    // Sets the boolean `name` on every controller.
    static void SetAnimBool(const std::string& name, bool on);
    // CallAnim by name from scene events and clips.
    void SendTrigger(std::string trigger) { CallAnim(trigger); }

    // Scene setting: every controller that takes the experience's parameters.
    std::vector<engine::Ref<engine::Animator>> allAnims;

  protected:
    void Awake() override { instance_ = this; }

  private:
    friend struct KorvelObjectHandlerStatics;
    static engine::Ref<KorvelObjectHandler> instance_;
};

}  // namespace korvel
