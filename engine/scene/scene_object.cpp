/*
 * Implements a scene object's active flag, its component list, and the path and persistence it
 * derives from its place in the hierarchy. Activation and attachment pass through Lifecycle, while
 * path and persistence follow the transform's parents, so transform_ must be set before they are
 * used.
 */
#include "engine/scene/scene_object.h"

#include <nlohmann/json.hpp>

#include "engine/core/type_builder.h"
#include "engine/scene/lifecycle.h"

namespace engine {

KORVEL_REGISTER(SceneObject) {}

SceneObject::SceneObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Lifecycle::RefreshActive(*this);
}

Component* SceneObject::Attach(std::unique_ptr<Component> c) {
    return Lifecycle::Attach(*this, std::move(c));
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    if (!type.IsA(Component::StaticType()) || !type.CanCreate()) {
        Log::Error("SceneObject::AddComponent(): '" + type.name() +
                   "' is not a component type that can be created");
        return nullptr;
    }
    std::unique_ptr<Object> o = type.Create();
    // The IsA check above makes this downcast valid; release hands ownership straight to the new
    // pointer.
    return Attach(std::unique_ptr<Component>(static_cast<Component*>(o.release())));
}

// Matches subclasses too, and returns the first in list order.
Component* SceneObject::GetComponent(const TypeInfo& type) const {
    for (const auto& c : components_)
        if (c->Type().IsA(type)) return c.get();
    return nullptr;
}

void SceneObject::Destroy() {
    engine::Destroy(this);
}

bool SceneObject::persistent() const {
    const Transform* t = transform_;
    while (t->parent()) t = t->parent();
    return t->sceneObject().persistent_;
}

void SceneObject::SetPersistent(bool persistent) {
    transform_->root().sceneObject().persistent_ = persistent;
}

// Recurses up to the root, without a leading slash: Icon under Card gives "Card/Icon".
std::string SceneObject::PathName() const {
    if (!transform_->parent()) return name_;
    return transform_->parent()->sceneObject().PathName() + "/" + name_;
}

}  // namespace engine
