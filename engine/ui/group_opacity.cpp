/*
 * Keeps a group's alpha within 0 to 1 and folds the groups met while walking from an object
 * towards its root into one state.
 */
#include "engine/ui/group_opacity.h"

#include <algorithm>

#include "engine/scene/scene_object.h"
#include "engine/ui/type_cast.h"

namespace engine {

void GroupOpacity::SetAlpha(float a) {
    alpha_ = std::clamp(a, 0.0f, 1.0f);
}

GroupState EffectiveGroupState(const SceneObject& object) {
    GroupState s;
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        bool stop = false;
        for (const auto& c : t->sceneObject().components()) {
            auto* g = As<GroupOpacity>(static_cast<const Object*>(c.get()));
            if (!g || !g->isActiveAndEnabled()) continue;
            // Clamped again because alpha_ is a public registered field that can be written
            // without SetAlpha.
            s.alpha *= std::clamp(g->alpha_, 0.0f, 1.0f);
            s.interactable = s.interactable && g->interactable_;
            s.blocksInput = s.blocksInput && g->blocksInput_;
            stop = stop || g->ignoreParentGroups_;
        }
        // Tested after the whole component list, so other groups on the stopping object still
        // count.
        if (stop) break;
    }
    return s;
}

}  // namespace engine
