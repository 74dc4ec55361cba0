#pragma once
// Scene files (JSON). Building a file is its check: JSON, types, settings, references and assets
// are read in one pass that runs no lifecycle call; on any fault nothing is kept and the result
// holds ONE error "file: /json/path: what was expected".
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
#include <memory>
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

// A scene file built into a World but not started (SceneLoader::Build): every object, template,
// asset and reference exists, yet nothing is active and no lifecycle call has run. Start wakes
// it; destroyed unstarted, it discards what it built without calling into it. Nothing else
// should change the World in between.
class BuiltScene {
  public:
    struct Parts;  // what the loader built (defined by it)
    explicit BuiltScene(std::unique_ptr<Parts> parts);
    BuiltScene(BuiltScene&&) noexcept;
    BuiltScene& operator=(BuiltScene&&) noexcept;
    ~BuiltScene();

    bool ok() const;
    explicit operator bool() const { return ok(); }
    // "file: /json/path: message" when not ok.
    const std::string& error() const;
    // Stores the templates, then wakes the roots in file order: Awake and OnEnable object by
    // object (Start runs in the next frame). Once; a failed or repeated start returns not ok.
    SceneLoadResult Start();

  private:
    std::unique_ptr<Parts> parts_;
};

class SceneLoader {
  public:
    // Reads `path` and builds it into `world` without starting it; on failure nothing is kept
    // and the error is logged. Lets a caller refuse a bad file before it starts anything else.
    static BuiltScene Build(World& world, const std::string& path);
    // Same from text; `fileName` names the source in errors.
    static BuiltScene BuildText(World& world, std::string_view json, const std::string& fileName);
    // Build and Start in one: the scene runs from the next frame.
    static SceneLoadResult LoadFile(World& world, const std::string& path);
    static SceneLoadResult LoadText(World& world, std::string_view json,
                                    const std::string& fileName);
};

// The object and everything below it as scene JSON (fields by their registered names).
std::string DumpObject(const SceneObject& object);

}  // namespace engine
