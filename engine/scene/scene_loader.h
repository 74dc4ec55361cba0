#pragma once
// Scene files (JSON). A file is checked completely before anything runs: on any fault nothing is
// created and the result holds ONE error "file: /json/path: what was expected".
//
// {
//   "templates": [ {object}, ... ],            stored hierarchies, instantiated by name
//   "objects":   [ {object}, ... ]             the scene's root objects, in order
// }
// object: {
//   "name": "Card", "active": true, "persistent": false,
//   "transform": {"type": "Transform", "localPosition": [0,0,0], "localRotation": [0,90,0],
//                 "localScale": [1,1,1]},      ("type" may name a Transform subclass)
//   "components": [ {"type": "Mover", "enabled": true, "speed": 2, "target": "../Other"}, ... ],
//   "children": [ {object}, ... ]
// }
// or an instance of a template: {"template": "Card", "name": ..., "active": ..., "transform": ...}
// References are paths: "Child/Grandchild" and "../Sibling" relative to the component's object,
// "." for the object itself, "/Root/Child" from the scene's roots, "template:Name" for a template.
// Events: [{"target": path, "component": "Type", "operation": "Name", "argument": value}].
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/world.h"

namespace engine {

struct SceneLoadResult {
    bool ok = false;
    // "file: /json/path: message" when not ok.
    std::string error;
    // The root objects created, in file order.
    std::vector<SceneObject*> roots;
    explicit operator bool() const { return ok; }
};

class SceneLoader {
public:
    // Reads `path` and loads it into `world`: creates every object and template, then calls
    // Awake and OnEnable object by object in scene order (Start runs in the next frame). On
    // failure nothing is created and the error is logged and returned.
    static SceneLoadResult LoadFile(World& world, const std::string& path);
    // Same from text; `fileName` names the source in errors.
    static SceneLoadResult LoadText(World& world, std::string_view json, const std::string& fileName);
    // Checks a file without keeping anything (no lifecycle call runs).
    static SceneLoadResult Check(const std::string& path);
};

// The object and everything below it as scene JSON (fields by their registered names).
std::string DumpObject(const SceneObject& object);

}  // namespace engine
