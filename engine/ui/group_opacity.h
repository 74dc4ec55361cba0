#pragma once
// Group opacity: an alpha applied to a UI element and everything below it, with the flags that
// let its controls be used (interactable) and let it take touches (blocks input). The effective
// values multiply / combine down the hierarchy up to a group that ignores its parents.
#include "engine/scene/behaviour.h"
#include "engine/scene/scene_object.h"

namespace engine {

class GroupOpacity : public Behaviour {
    KORVEL_TYPE(GroupOpacity, Behaviour);

    GroupOpacity() = default;

    float alpha() const { return alpha_; }
    void SetAlpha(float a);
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    bool blocksInput() const { return blocksInput_; }
    void SetBlocksInput(bool v) { blocksInput_ = v; }
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetIgnoreParentGroups(bool v) { ignoreParentGroups_ = v; }

    // Registered field values, for scenes and animation by name.
    float alpha_ = 1;
    bool interactable_ = true;
    bool blocksInput_ = true;
    bool ignoreParentGroups_ = false;
};

// Combined group values seen by an object: the product of the alphas and the AND of the flags of
// every active, enabled group on it and above it (stopping after a group that ignores parents).
struct GroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocksInput = true;
    bool operator==(const GroupState&) const = default;
};
GroupState EffectiveGroupState(const SceneObject& object);

}  // namespace engine
