#pragma once
// Binds a clip curve to the property it drives, by name: the object at the curve's path below the
// controller's object, a component found by registered type name, and a property of it.
// Built in: "SceneObject.active", Transform's localPosition/localScale/localEulerAngles/
// localRotation components, a Behaviour's "enabled". Everything else goes through the type
// registry's fields (float, int, bool, and the .x/.y/.z/.w or .r/.g/.b/.a parts of vectors,
// quaternions and colours), or through a binder another module registers for its type (material
// values of a renderer, say), so this module never depends on the UI or rendering code.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/anim/animation_clip.h"

namespace engine {

class Object;
class SceneObject;

// Writes one animated value; does nothing once its target is destroyed.
using FloatSetter = std::function<void(float)>;

// Makes a setter for `property` of `component` (whose registered type is, or derives from, the
// type the binder was registered for); null when this binder does not handle the property.
using PropertyBinder = std::function<FloatSetter(Object& component, std::string_view property)>;

// Adds a binder for components of the type named `typeName` (and types derived from it). Binders
// are tried before the registry's fields, latest registration first.
void RegisterPropertyBinder(std::string typeName, PropertyBinder binder);

// The setter for `binding` below `root`; null with `why` set when the object, the component or the
// property is not there.
FloatSetter BindProperty(SceneObject& root, const CurveBinding& binding, std::string* why);

// Checks, without a scene, that `binding` names a registered component type and a property of it
// that can be animated; false with `why` set otherwise. Properties of types with a registered
// binder (material values of a renderer, say) depend on the instance and are not checked here.
bool CheckBindingNames(const CurveBinding& binding, std::string* why);

}  // namespace engine
