/*
 * Turns each watch string into text once per frame and logs it when the text differs from last
 * time. LateUpdate walks the watch list, Read evaluates one watch, and Resolve with FindAnywhere
 * locates the object its path names. Paths are resolved afresh each frame, so a watch can start or
 * stop naming something while the scene runs. last_, known_ and warned_ run parallel to watches,
 * matched by index.
 */
#include "engine/scene/state_probe.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/core/value.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace engine {

KORVEL_REGISTER(StateProbe) {
    KORVEL_FIELD(watches);
    type.ExecutionOrder(1000000);  // after every other LateUpdate
}

namespace {
// The first object named `name` anywhere in the tree below `t` (itself included), inactive too.
SceneObject* FindAnywhere(Transform& t, std::string_view name) {
    if (t.sceneObject().name() == name) return &t.sceneObject();
    for (Transform* c : t.children())
        if (SceneObject* o = FindAnywhere(*c, name)) return o;
    return nullptr;
}

// "A/B/C": the first object named A anywhere in the scene (objects move between parents at run
// time), then its children by name, inactive ones too.
SceneObject* Resolve(World& world, std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    SceneObject* object = nullptr;
    // Only the first object with this name is tried. If it lacks the later children the result is
    // null, even when another object of the same name has them.
    for (SceneObject* root : world.RootObjects())
        if ((object = FindAnywhere(root->transform(), first))) break;
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    // For "A/B/C" the rest is "B/C", then "C", then empty. A trailing slash adds no step, while
    // "A//B" looks for a child with an empty name.
    while (object && !rest.empty()) {
        const auto next = rest.find('/');
        const std::string_view name = rest.substr(0, next);
        SceneObject* child = nullptr;
        for (Transform* c : object->transform().children())
            if (c->sceneObject().name() == name) {
                child = &c->sceneObject();
                break;
            }
        object = child;
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    }
    return object;
}
}  // namespace

bool StateProbe::Read(const std::string& watch, std::string& out) const {
    const auto colon = watch.find(':');
    SceneObject* object = Resolve(sceneObject().world(), std::string_view(watch).substr(0, colon));
    if (!object) return false;
    if (colon == std::string::npos) {
        out = object->activeInHierarchy() ? "true" : "false";
        return true;
    }
    const std::string rest = watch.substr(colon + 1);
    const auto dot = rest.find('.');
    if (dot == std::string::npos) return false;
    const std::string typeName = rest.substr(0, dot), field = rest.substr(dot + 1);
    // The base chain is searched too, so a watch may name a base type. The first matching
    // component decides the result, even when it lacks the field and a later one has it.
    for (const auto& c : object->components()) {
        bool matches = false;
        for (const TypeInfo* t = &c->Type(); t && !matches; t = t->base())
            matches = t->name() == typeName;
        if (!matches) continue;
        if (field == "enabled") {
            const auto* b = dynamic_cast<const Behaviour*>(c.get());
            if (!b) return false;
            out = b->enabled() ? "true" : "false";
            return true;
        }
        // The lookup uses the component's actual type, so a watch that names a base type can still
        // read a field of the derived one.
        const FieldInfo* info = c->Type().FindField(field);
        if (!info) return false;
        Value v;
        if (!info->Get(*c, v)) return false;
        out = ToString(v);
        return true;
    }
    return false;
}

void StateProbe::LateUpdate() {
    last_.resize(watches.size());
    known_.resize(watches.size(), false);
    warned_.resize(watches.size(), false);
    for (std::size_t i = 0; i < watches.size(); ++i) {
        std::string value;
        if (!Read(watches[i], value)) {
            // warned_ stays set, so a watch that is lost twice warns once. Clearing known_ makes
            // the value be logged again when the watch next resolves, even if its text is the same
            // as before.
            if (!warned_[i]) Log::Warning("StateProbe: '" + watches[i] + "' names nothing");
            warned_[i] = true;
            known_[i] = false;
            continue;
        }
        if (known_[i] && value == last_[i]) continue;
        known_[i] = true;
        last_[i] = value;
        char head[64];
        std::snprintf(head, sizeof head, " frame %lld t=%.3f ",
                      static_cast<long long>(sceneObject().world().time().frameCount),
                      sceneObject().world().time().time);
        Log::Info(std::string(kPrefix) + head + watches[i] + " = " + value);
    }
}

}  // namespace engine
