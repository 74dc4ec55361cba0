#pragma once
// Copies of objects and components through the type registry.
#include "engine/scene/world.h"

namespace engine {

// A deep copy of `original` and everything below it (names, active flags, local poses, every
// registered field of every component). References into the copied hierarchy point into the
// copy; references outside it stay. The copy goes under `parent` (null: a root) keeping the
// original's local pose, or its world pose when worldPositionStays. Awake/OnEnable run at once
// when the copy is active. Works on templates (the copy is not a template).
SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr,
                         bool worldPositionStays = false);
// Copies the object of `component` and returns the matching component of the copy.
template <class T>
T* Instantiate(const T& component, Transform* parent = nullptr) {
    SceneObject* copy = Instantiate(component.sceneObject(), parent);
    if (!copy) return nullptr;
    const auto& src = component.sceneObject().components();
    for (std::size_t i = 0; i < src.size() && i < copy->components().size(); ++i)
        if (src[i].get() == &component) return static_cast<T*>(copy->components()[i].get());
    return nullptr;
}
// Instantiates the stored template `name`; null (logged) when there is none.
SceneObject* InstantiateTemplate(World& world, std::string_view name, Transform* parent = nullptr);

// Adds a new component of the source's type to `destination` and copies every registered field
// of the source into it. Null (logged) when the type cannot be created.
Component* CopyComponent(SceneObject& destination, const Component& source);
template <class T>
T* CopyComponent(SceneObject& destination, const T& source) {
    return static_cast<T*>(CopyComponent(destination, static_cast<const Component&>(source)));
}

}  // namespace engine
