#pragma once
// SceneObjectExtension: transform edits on a scene object (used to move animated objects between
// anchors). A null object logs an error and does nothing.
#include "engine/scene/scene_object.h"

namespace korvel {

class SceneObjectExtension {
  public:
    // Local position (0,0,0), rotation identity, scale (1,1,1).
    static void ZeroTransform(engine::SceneObject* object);
    // Moves the object to the root, keeping its world pose.
    static void UnParent(engine::SceneObject* object);
    // Parents the object to `parent` (null: the root), keeping its world pose.
    static void SetParent(engine::SceneObject* object, engine::Transform* parent);
    static void SetParent(engine::SceneObject* object, engine::SceneObject* parent);
};

}  // namespace korvel
