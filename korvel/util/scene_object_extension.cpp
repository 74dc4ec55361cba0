/*
 * Null-checked helpers for an object's transform: each logs an error and changes nothing when the
 * object is missing.
 */
#include "korvel/util/scene_object_extension.h"

#include "engine/core/log.h"

namespace korvel {

void SceneObjectExtension::ZeroTransform(engine::SceneObject* object) {
    if (!object) {
        engine::Log::Error("SceneObjectExtension::ZeroTransform(): no object");
        return;
    }
    object->transform().ResetLocal();
}

void SceneObjectExtension::UnParent(engine::SceneObject* object) {
    if (!object) {
        engine::Log::Error("SceneObjectExtension::UnParent(): no object");
        return;
    }
    object->transform().SetParent(nullptr, true);
}

void SceneObjectExtension::SetParent(engine::SceneObject* object, engine::Transform* parent) {
    if (!object) {
        engine::Log::Error("SceneObjectExtension::SetParent(): no object");
        return;
    }
    object->transform().SetParent(parent, true);
}

void SceneObjectExtension::SetParent(engine::SceneObject* object, engine::SceneObject* parent) {
    // A null parent is passed on as null, which has the same effect as UnParent. The object itself
    // is left for the other overload to check.
    SetParent(object, parent ? &parent->transform() : nullptr);
}

}  // namespace korvel
