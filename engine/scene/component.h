#pragma once
// A component belongs to one scene object; it is owned by that object (and so by the World).
// Include scene_object.h (or behaviour.h) to use what a component reaches through its object.
#include <string>

#include "engine/core/type_registry.h"

namespace engine {

class SceneObject;
class Transform;

class Component : public Object {
    KORVEL_TYPE(Component, Object);

    ~Component() override = default;

    // The object this component is attached to.
    SceneObject& sceneObject() const { return *object_; }
    // The object's transform.
    Transform& transform() const;
    // The object's name.
    const std::string& name() const;
    // The first component of type T on the same object, or null (defined in scene_object.h).
    template <class T>
    T* GetComponent() const;
    // Requests destruction of this component at the end of the frame.
    void Destroy();
    // True once Destroy was requested (the component still works until the end of the frame).
    bool destroyRequested() const { return destroyRequested_; }

  protected:
    Component() = default;
    // Called on a transform's components when its parent changed.
    virtual void OnTransformParentChanged() {}

  private:
    friend struct Lifecycle;
    SceneObject* object_ = nullptr;
    bool destroyRequested_ = false;
    bool isBehaviour_ = false;  // set when attached
    bool dying_ = false;        // being destroyed in this destruction pass
};

}  // namespace engine
