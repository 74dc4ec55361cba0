#pragma once
// A scene object: a name, its own active flag, one transform and an ordered list of components.
// Created and owned by a World (World::CreateObject, scene files, Instantiate).
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"
#include "engine/scene/transform.h"

namespace engine {

class World;

// Requests destruction of an object (and everything below it) or of a component at the end of the
// frame; null and repeated requests are ignored.
void Destroy(SceneObject* object);
void Destroy(Component* component);

class SceneObject : public Object {
    KORVEL_TYPE(SceneObject, Object);

    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Own active flag.
    bool activeSelf() const { return activeSelf_; }
    // Active and every ancestor active.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Sets the own flag; components below that become active and enabled get Awake (first time)
    // and OnEnable, those that stop being so get OnDisable; routines of objects that become
    // inactive stop.
    void SetActive(bool active);

    Transform& transform() const { return *transform_; }
    World& world() const { return *world_; }

    // Adds a component: Awake and OnEnable run at once when the object is active (Start before
    // the next Update phase). A Transform subclass replaces the current transform.
    template <class T>
    T* AddComponent();
    // Adds a component of a registered type; null (logged) when the type cannot be created.
    Component* AddComponent(const TypeInfo& type);
    // The first component of type T (or implementing interface T), or null.
    template <class T>
    T* GetComponent() const;
    Component* GetComponent(const TypeInfo& type) const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // Searches this object, then its descendants depth first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // Searches this object, then its ancestors.
    template <class T>
    T* GetComponentInParent() const;
    // Every component in order; the transform is the first.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Requests destruction of this object and everything below it at the end of the frame.
    void Destroy();
    bool destroyRequested() const { return destroyRequested_; }

    // A persistent object (the root of its hierarchy) survives a scene change.
    bool persistent() const;
    // Marks the root of this object's hierarchy persistent.
    void SetPersistent(bool persistent);
    // Hidden objects (routine owners made on demand) are left out of Find and RootObjects.
    bool hidden() const { return hidden_; }
    // True for the objects of a stored template: never active, never updated.
    bool isTemplate() const { return isTemplate_; }

    // Names from the root joined by "/" (the root's own name for a root).
    std::string PathName() const;

  private:
    friend struct Lifecycle;
    SceneObject(World& world, std::string name);
    template <class T>
    static void CollectInChildren(const SceneObject& o, bool includeInactive, std::vector<T*>& out,
                                  bool firstOnly);
    Component* Attach(std::unique_ptr<Component> c);

    World* world_;
    std::string name_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyRequested_ = false;
    bool persistent_ = false;
    bool hidden_ = false;
    bool isTemplate_ = false;
    int routineCount_ = 0;  // routines owned by behaviours of this object
};

// ---- templates ---------------------------------------------------------------------------------

namespace detail {
template <class T>
T* CastComponent(Component* c) {
    if constexpr (std::is_base_of_v<Component, T>) {
        if constexpr (std::is_same_v<T, Component>)
            return c;
        else
            return dynamic_cast<T*>(c);
    } else {
        return dynamic_cast<T*>(c);
    }
}
}  // namespace detail

template <class T>
T* SceneObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    static_assert(std::is_same_v<typename T::Self, T>, "declare the type with KORVEL_TYPE");
    return static_cast<T*>(Attach(std::make_unique<T>()));
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_)
        if (T* t = detail::CastComponent<T>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (T* t = detail::CastComponent<T>(c.get())) out.push_back(t);
    return out;
}

template <class T>
void SceneObject::CollectInChildren(const SceneObject& o, bool includeInactive,
                                    std::vector<T*>& out, bool firstOnly) {
    if (!includeInactive && !o.activeInHierarchy_) return;
    for (const auto& c : o.components_)
        if (T* t = detail::CastComponent<T>(c.get())) {
            out.push_back(t);
            if (firstOnly) return;
        }
    for (Transform* child : o.transform_->children()) {
        CollectInChildren(child->sceneObject(), includeInactive, out, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(*this, includeInactive, out, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(*this, includeInactive, out, false);
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (T* c = t->sceneObject().GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

// ---- references as registered fields -------------------------------------------------------

namespace detail {
// Reads a reference path (or null) and asks the reader to resolve it once objects exist.
bool ReadReference(const nlohmann::json& j, FieldReader& r, FieldReader::Apply apply);
void WriteReference(nlohmann::json& j, const Object* target, const FieldWriter& w);
std::string ComponentTypeName(const TypeInfo* type);
template <class T>
constexpr bool kHasStaticType = requires {
    T::StaticType();
};
}  // namespace detail

// Ref<T> fields: a path string (relative to the owning object, absolute "/A/B", or
// "template:Name") or null. For a component type, the object at the path must have one.
template <class T>
struct FieldTraits<Ref<T>> {
    static constexpr ValueKind kKind = ValueKind::Object;
    static constexpr bool kHasReferences = true;
    static std::string TypeName() {
        if constexpr (detail::kHasStaticType<T>)
            return "reference to " + T::StaticType().name();
        else
            return "reference to a component";
    }
    static bool Read(Ref<T>& out, const nlohmann::json& j, FieldReader& r) {
        out.reset();
        return detail::ReadReference(j, r, [&out](Object& target, FieldReader& rr) {
            auto& so = static_cast<SceneObject&>(target);
            T* found = nullptr;
            if constexpr (std::is_same_v<T, SceneObject>)
                found = &so;
            else if constexpr (std::is_same_v<T, Transform>)
                found = &so.transform();
            else
                found = so.GetComponent<T>();
            if (!found) return rr.Fail("'" + so.PathName() + "' has no " + TypeName().substr(13));
            out = Ref<T>(found);
            return true;
        });
    }
    static void Write(const Ref<T>& v, nlohmann::json& j, const FieldWriter& w) {
        const Object* o = nullptr;
        if (T* t = v.get()) {
            if constexpr (std::is_base_of_v<Object, T>)
                o = t;
            else
                o = dynamic_cast<const Object*>(t);
        }
        detail::WriteReference(j, o, w);
    }
    static bool ToValue(const Ref<T>& v, Value& out) {
        if constexpr (std::is_base_of_v<Object, T>)
            out = ObjectRef(v.get());
        else
            out = ObjectRef(dynamic_cast<Object*>(v.get()));
        return true;
    }
    static bool FromValue(Ref<T>& out, const Value& v) {
        auto p = ArgConvert<T*>::From(v);
        if (!p) return false;
        out = Ref<T>(*p);
        return true;
    }
    static void Remap(Ref<T>& v, const ObjectRemap& m) {
        T* t = v.get();
        if (!t) return;
        Object* o;
        if constexpr (std::is_base_of_v<Object, T>)
            o = t;
        else
            o = dynamic_cast<Object*>(t);
        Object* mapped = m.Map(o);
        if (mapped != o) out_assign(v, mapped);
    }

  private:
    static void out_assign(Ref<T>& v, Object* mapped) {
        if constexpr (std::is_base_of_v<Object, T>)
            v = Ref<T>(static_cast<T*>(mapped));
        else
            v = Ref<T>(dynamic_cast<T*>(mapped));
    }
};

// Operation arguments of type Ref<T>.
template <class T>
struct ArgConvert<Ref<T>> {
    static constexpr ValueKind kKind = ValueKind::Object;
    static std::optional<Ref<T>> From(const Value& v) {
        auto p = ArgConvert<T*>::From(v);
        if (!p) return std::nullopt;
        return Ref<T>(*p);
    }
};

}  // namespace engine
