#include "engine/scene/scene_object.h"

#include <nlohmann/json.hpp>

#include "engine/core/type_builder.h"
#include "engine/scene/world_impl.h"

namespace engine {

KORVEL_REGISTER(SceneObject) {}

SceneObject::SceneObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    SceneInternals::RefreshActive(*this);
}

Component* SceneObject::Attach(std::unique_ptr<Component> c) {
    if (destroyRequested_) {
        Log::Warning("SceneObject::AddComponent(): '" + name_ + "' is being destroyed; " +
                     c->Type().name() + " not added");
        return nullptr;
    }
    c->object_ = this;
    Component* raw = c.get();
    if (auto* t = dynamic_cast<Transform*>(raw)) {
        if (transform_) {
            // A Transform subclass (the UI rectangle) takes the place of the current transform.
            Transform* old = transform_;
            t->TakeOver(*old);
            transform_ = t;
            components_[0] = std::move(c);  // deletes the old transform
            SceneInternals::HierarchyChanged(*world_);
            return raw;
        }
        transform_ = t;
    }
    components_.push_back(std::move(c));
    SceneInternals::Attached(*raw);
    return raw;
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    if (!type.IsA(Component::StaticType()) || !type.CanCreate()) {
        Log::Error("SceneObject::AddComponent(): '" + type.name() + "' is not a component type that can be created");
        return nullptr;
    }
    std::unique_ptr<Object> o = type.Create();
    return Attach(std::unique_ptr<Component>(static_cast<Component*>(o.release())));
}

Component* SceneObject::GetComponent(const TypeInfo& type) const {
    for (const auto& c : components_)
        if (c->Type().IsA(type)) return c.get();
    return nullptr;
}

void SceneObject::Destroy() { engine::Destroy(this); }

bool SceneObject::persistent() const {
    const Transform* t = transform_;
    while (t->parent()) t = t->parent();
    return t->sceneObject().persistent_;
}

void SceneObject::SetPersistent(bool persistent) { transform_->root().sceneObject().persistent_ = persistent; }

std::string SceneObject::PathName() const {
    if (!transform_->parent()) return name_;
    return transform_->parent()->sceneObject().PathName() + "/" + name_;
}

void Destroy(SceneObject* object) {
    if (!object || object->destroyRequested_) return;
    object->destroyRequested_ = true;
    SceneInternals::ImplOf(object->world()).destroyQueue.push_back(object);
}

void Destroy(Component* component) {
    if (!component || component->destroyRequested_) return;
    if (dynamic_cast<Transform*>(component)) {
        Log::Error("Destroy(): a Transform cannot be destroyed on its own; destroy its object");
        return;
    }
    component->destroyRequested_ = true;
    SceneInternals::ImplOf(component->sceneObject().world()).destroyQueue.push_back(component);
}

}  // namespace engine
