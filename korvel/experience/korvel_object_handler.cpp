/*
 * Moves the experience root under a found label and away again, and passes triggers and booleans
 * to a list of animation controllers. The static calls act on the handler that woke last; without
 * one, ParentTo logs an error and the others return quietly. Triggers share one path, CallAnim,
 * whether they come from attaching, detaching, the map's buttons or a hook.
 */
#include "korvel/experience/korvel_object_handler.h"

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "korvel/experience/korvel_anim_helper.h"
#include "korvel/experience/map_helper.h"
#include "korvel/util/scene_object_extension.h"

namespace korvel {

engine::Ref<KorvelObjectHandler> KorvelObjectHandler::instance_;

struct KorvelObjectHandlerStatics {
    static void Reset() { KorvelObjectHandler::instance_.reset(); }
};
KORVEL_STATIC_RESET(KorvelObjectHandlerState) {
    KorvelObjectHandlerStatics::Reset();
}

KORVEL_REGISTER(KorvelObjectHandler) {
    KORVEL_FIELD(allAnims);
    // The registered name differs from the method's, so callers by name must use this string.
    type.Operation("CallAnim", &Self::SendTrigger);
}

void KorvelObjectHandler::ParentTo(engine::Transform* parent) {
    KorvelObjectHandler* self = instance_.get();
    if (!self) {
        engine::Log::Error("KorvelObjectHandler::ParentTo(): no experience root in the scene");
        return;
    }
    self->transform().SetParent(parent, true);
    // Has to follow SetParent, because a local pose is relative to the parent.
    SceneObjectExtension::ZeroTransform(&self->sceneObject());
    CallAnim("Start");
    MapHelper::SetInteractable(true);
}

void KorvelObjectHandler::UnParent() {
    KorvelObjectHandler* self = instance_.get();
    if (!self) return;
    CallAnim("Reset");
    KorvelAnimHelper::StopAllAudio();
    MapHelper::HideBackButton();
    self->transform().SetParent(nullptr, true);
    SceneObjectExtension::ZeroTransform(&self->sceneObject());
    // Comes last, since ZeroTransform would wipe out the parked position.
    self->transform().SetPosition(kParkedPosition);
}

void KorvelObjectHandler::CallAnim(const std::string& trigger) {
    KorvelObjectHandler* self = instance_.get();
    if (!self) return;
    for (const auto& ref : self->allAnims) {
        engine::Animator* anim = ref.get();
        if (!anim) continue;
        // A trigger left over from an earlier press could fire after the new one. Resetting before
        // setting also lets "L2" itself be sent.
        for (const char* t : {"L1", "L2", "L3", "L4", "Next"}) anim->ResetTrigger(t);
        anim->SetTrigger(trigger);
    }
}

void KorvelObjectHandler::SetAnimBool(const std::string& name, bool on) {
    KorvelObjectHandler* self = instance_.get();
    if (!self) return;
    for (const auto& ref : self->allAnims)
        if (engine::Animator* anim = ref.get()) anim->SetBool(name, on);
}

}  // namespace korvel
