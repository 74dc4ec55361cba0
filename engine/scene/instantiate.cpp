/*
 * Copies hierarchies in stages. CopyTree first builds the new objects and their fields while the
 * lifecycle is suspended, noting each original with its copy. Once the whole tree exists,
 * Instantiate redirects the references among the copied fields, sets pose and parent, and finally
 * lets the behaviours wake. Redirecting has to wait for the full map, because a field may refer to
 * an object that is copied later.
 */
#include "engine/scene/instantiate.h"

#include <unordered_map>

#include "engine/scene/lifecycle.h"

namespace engine {

namespace {

class MapRemap : public ObjectRemap {
  public:
    std::unordered_map<Object*, Object*> map;
    Object* Map(Object* o) const override {
        auto it = map.find(o);
        // Anything outside the copied tree maps to itself, which is what keeps outside references
        // unchanged.
        return it == map.end() ? o : it->second;
    }
};

// Copies the structure and fields below `src` (lifecycle suspended by the caller).
SceneObject* CopyTree(World& w, const SceneObject& src, Transform* parent, MapRemap& remap,
                      std::vector<std::pair<const Component*, Component*>>& pairs) {
    SceneObject* dst = w.CreateObject(src.name(), parent);
    remap.map[const_cast<SceneObject*>(&src)] = dst;
    const Transform& st = src.transform();
    // A new object starts with a plain Transform. Adding a subclass replaces it, so
    // dst->transform() is fetched again afterwards and not kept from before.
    if (&st.Type() != &Transform::StaticType()) dst->AddComponent(st.Type());
    CopyFields(st, dst->transform());
    pairs.push_back({&st, &dst->transform()});
    remap.map[const_cast<Transform*>(&st)] = &dst->transform();
    for (const auto& c : src.components()) {
        if (c.get() == &st) continue;
        Component* copy = dst->AddComponent(c->Type());
        if (!copy) continue;
        remap.map[c.get()] = copy;
        pairs.push_back({c.get(), copy});
    }
    // Fields after every component exists on this object (a setter may look at siblings).
    for (auto& [from, to] : pairs)
        if (&to->sceneObject() == dst && to != &dst->transform()) CopyFields(*from, *to);
    dst->SetActive(src.activeSelf());
    for (Transform* child : st.children())
        CopyTree(w, child->sceneObject(), &dst->transform(), remap, pairs);
    return dst;
}

}  // namespace

SceneObject* Instantiate(const SceneObject& original, Transform* parent, bool worldPositionStays) {
    World& w = original.world();
    MapRemap remap;
    std::vector<std::pair<const Component*, Component*>> pairs;
    SceneObject* root;
    {
        Lifecycle::BuildScope asleep(w);
        // Built without a parent, so copying an object to a place below itself does not meet the
        // unfinished copy among the children.
        root = CopyTree(w, original, nullptr, remap, pairs);
        for (auto& [from, to] : pairs)
            for (const FieldInfo* f : to->Type().AllFields())
                if (f->HasReferences()) f->Remap(*to, remap);
    }
    // Done while the copy is still a root, where local and world scale are the same; SetParent
    // then works out the local pose that keeps it.
    if (worldPositionStays) {
        root->transform().SetPositionAndRotation(original.transform().position(),
                                                 original.transform().rotation());
        root->transform().SetLocalScale(original.transform().lossyScale());
    }
    if (parent) root->transform().SetParent(parent, worldPositionStays);
    // Wakes the copy if nothing has done so yet; objects whose state is already right get no
    // second Awake or OnEnable.
    Lifecycle::RefreshActive(*root);
    return root;
}

SceneObject* InstantiateTemplate(World& world, std::string_view name, Transform* parent) {
    SceneObject* t = world.FindTemplate(name);
    if (!t) {
        Log::Error("InstantiateTemplate(): no template named '" + std::string(name) + "'");
        return nullptr;
    }
    return Instantiate(*t, parent);
}

// Only the fields are copied: references in them are not remapped and still point where the
// source's do.
Component* CopyComponent(SceneObject& destination, const Component& source) {
    Component* c = destination.AddComponent(source.Type());
    if (!c) return nullptr;
    CopyFields(source, *c);
    return c;
}

}  // namespace engine
