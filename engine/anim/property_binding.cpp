/*
 * Turns a curve's path, component and property names into a setter that the animation code can
 * call with a plain float. BindProperty finds the object, then the component, then tries the
 * registered binders, the Transform setters, the registry's fields and finally a Behaviour's
 * "enabled", taking the first setter it gets. Setters hold an ObjectRef instead of a raw pointer
 * and look the target up on each call. CheckBindingNames walks similar steps on type information
 * alone, so a change to what can be bound usually has to be made in both.
 */
#include "engine/anim/property_binding.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/scene/behaviour.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace engine {
namespace {

struct Binder {
    std::string typeName;
    PropertyBinder binder;
};

// A function-local static is built on first use, so a binder can be registered during another
// file's static initialisation without depending on initialisation order.
std::vector<Binder>& Binders() {
    static std::vector<Binder> binders;
    return binders;
}

// 0..3 for x/y/z/w or r/g/b/a; nullopt otherwise.
std::optional<int> MemberIndex(std::string_view m) {
    if (m == "x" || m == "r") return 0;
    if (m == "y" || m == "g") return 1;
    if (m == "z" || m == "b") return 2;
    if (m == "w" || m == "a") return 3;
    return std::nullopt;
}

// Gives a pointer into `v` itself, so writing through it changes the caller's vector. Index 3 (w
// or a) gives null, so callers either test the result or rule that index out first.
float* VecMember(Vec3& v, int i) {
    return i == 0 ? &v.x : i == 1 ? &v.y : i == 2 ? &v.z : nullptr;
}

// Writes part `index` of a vector-like value; false when the value has no such part.
bool SetPart(Value& value, int index, float v) {
    if (auto* p = std::get_if<Vec2>(&value)) {
        // A Vec2 has no third part: for "size.z" the index is 2, the value stays untouched and the
        // caller learns that the name doesn't fit.
        if (index > 1) return false;
        (index == 0 ? p->x : p->y) = v;
        return true;
    }
    if (auto* p = std::get_if<Vec3>(&value)) {
        float* m = VecMember(*p, index);
        if (!m) return false;
        *m = v;
        return true;
    }
    if (auto* p = std::get_if<Vec4>(&value)) {
        // The index is not range-checked for the four-part types; it must be 0..3, which is all
        // that MemberIndex returns.
        float* parts[] = {&p->x, &p->y, &p->z, &p->w};
        *parts[index] = v;
        return true;
    }
    if (auto* p = std::get_if<Quat>(&value)) {
        float* parts[] = {&p->x, &p->y, &p->z, &p->w};
        *parts[index] = v;
        return true;
    }
    if (auto* p = std::get_if<Color>(&value)) {
        float* parts[] = {&p->r, &p->g, &p->b, &p->a};
        *parts[index] = v;
        return true;
    }
    return false;
}

// Transform values are set directly (no Value round trip): they are the most animated.
FloatSetter BindTransform(Transform& t, std::string_view property) {
    // The property must have the form "field.member"; a bare "localPosition" gives null, and
    // BindProperty goes on to the registry's fields.
    const auto dot = property.find('.');
    if (dot == std::string_view::npos) return nullptr;
    const std::string_view field = property.substr(0, dot);
    const auto index = MemberIndex(property.substr(dot + 1));
    if (!index) return nullptr;
    const int i = *index;
    ObjectRef ref(&t);
    // The cast needs no type check because `ref` was made from a Transform. The pointer is fetched
    // anew on every call and tested for null before use.
    auto live = [ref]() { return static_cast<Transform*>(ref.get()); };
    // The `i < 3` test keeps "localPosition.w" out; without it VecMember would return null and the
    // setter would write through it.
    if (field == "localPosition" && i < 3)
        return [live, i](float v) {
            if (Transform* t = live()) {
                // Reads the current vector, replaces one part and writes it all back, so curves on
                // x, y and z each leave the other two parts as they are.
                Vec3 p = t->localPosition();
                *VecMember(p, i) = v;
                t->SetLocalPosition(p);
            }
        };
    if (field == "localScale" && i < 3)
        return [live, i](float v) {
            if (Transform* t = live()) {
                Vec3 s = t->localScale();
                *VecMember(s, i) = v;
                t->SetLocalScale(s);
            }
        };
    if (field == "localEulerAngles" && i < 3) {
        // Angles read back from a quaternion may flip (e.g. 180 = -180); keep the written ones so
        // separate x, y and z curves compose without jumps.
        auto angles = std::make_shared<Vec3>(t.localEulerAngles());
        return [live, i, angles](float v) {
            if (Transform* t = live()) {
                *VecMember(*angles, i) = v;
                t->SetLocalEulerAngles(*angles);
            }
        };
    }
    if (field == "localRotation")
        return [live, i](float v) {
            if (Transform* t = live()) {
                // Only one of the four parts is replaced and nothing is normalised here, so
                // between the setters for x, y, z and w the rotation passes through mixed values.
                Quat q = t->localRotation();
                float* parts[] = {&q.x, &q.y, &q.z, &q.w};
                *parts[i] = v;
                t->SetLocalRotation(q);
            }
        };
    return nullptr;
}

// A registered field: "alpha", "enabled", "color.a", "size.x" ...
FloatSetter BindField(Object& component, std::string_view property) {
    const TypeInfo& type = component.Type();
    const auto dot = property.find('.');
    // Without a dot the count is npos, which makes substr return the whole property, so "alpha"
    // and "color.a" share this lookup.
    const std::string_view fieldName = property.substr(0, dot);
    const FieldInfo* field = type.FindField(fieldName);
    if (!field) return nullptr;
    ObjectRef ref(&component);
    if (dot == std::string_view::npos) {
        // A property without a dot must be a single number or flag; a whole vector or colour can't
        // be driven by one float curve and gives null.
        const ValueKind kind = field->kind();
        if (kind != ValueKind::Float && kind != ValueKind::Int && kind != ValueKind::Bool)
            return nullptr;
        // The float is converted to the field's own kind: a bool is true from 0.5 up, and an int
        // is rounded to nearest with halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
        // `field` is captured as a raw pointer and must outlive the setter.
        return [ref, field, kind](float v) {
            Object* o = ref.get();
            if (!o) return;
            if (kind == ValueKind::Bool)
                field->Set(*o, Value(v >= 0.5f));
            else if (kind == ValueKind::Int)
                field->Set(*o, Value(static_cast<int>(std::lround(v))));
            else
                field->Set(*o, Value(v));
        };
    }
    const auto index = MemberIndex(property.substr(dot + 1));
    if (!index) return nullptr;
    Value probe;
    // A trial write on a local copy finds out at bind time whether the field has this part; the
    // component itself isn't changed. For "size.z" on a Vec2 field SetPart returns false and no
    // setter is made.
    if (!field->Get(component, probe) || !SetPart(probe, *index, 0.0f)) return nullptr;
    const int i = *index;
    return [ref, field, i](float v) {
        Object* o = ref.get();
        if (!o) return;
        Value value;
        // The whole value is read, changed in one part and stored again, so driving "color.a"
        // keeps the r, g and b that the component has at that moment.
        if (field->Get(*o, value) && SetPart(value, i, v)) field->Set(*o, value);
    };
}

}  // namespace

void RegisterPropertyBinder(std::string typeName, PropertyBinder binder) {
    Binders().push_back(Binder{std::move(typeName), std::move(binder)});
}

FloatSetter BindProperty(SceneObject& root, const CurveBinding& binding, std::string* why) {
    // Every failure ends here: the text is stored only if the caller passed `why`, and the empty
    // setter tells the caller that nothing was bound.
    auto fail = [&](std::string text) -> FloatSetter {
        if (why) *why = std::move(text);
        return nullptr;
    };
    SceneObject* target = &root;
    // An empty path means the root object itself, so no search is made.
    if (!binding.path.empty()) {
        Transform* t = root.transform().Find(binding.path);
        if (!t) return fail("no object '" + binding.path + "' below '" + root.name() + "'");
        target = &t->sceneObject();
    }
    const std::string where = binding.path.empty() ? root.name() : binding.path;
    // Active state belongs to the object and not to a component, so this name is handled before
    // the type registry is asked.
    if (binding.component == "SceneObject") {
        if (binding.property != "active")
            return fail("SceneObject has no animated property '" + binding.property + "'");
        ObjectRef ref(target);
        return [ref](float v) {
            if (auto* o = static_cast<SceneObject*>(ref.get())) o->SetActive(v >= 0.5f);
        };
    }
    const TypeInfo* type = TypeRegistry::Find(binding.component);
    if (!type) return fail("unknown component type '" + binding.component + "'");
    Component* component = target->GetComponent(*type);
    if (!component) return fail("'" + where + "' has no " + binding.component);
    for (auto it = Binders().rbegin(); it != Binders().rend(); ++it) {
        // The name is resolved on each bind and not at registration, so a binder may be added
        // before its type is known; until then it is skipped.
        const TypeInfo* handled = TypeRegistry::Find(it->typeName);
        if (!handled || !component->Type().IsA(*handled)) continue;
        // A binder that returns null passes the property on to the next one and in the end to the
        // built-in steps, so it needs to handle only the names it adds.
        if (FloatSetter setter = it->binder(*component, binding.property)) return setter;
    }
    if (auto* t = dynamic_cast<Transform*>(component))
        if (FloatSetter setter = BindTransform(*t, binding.property)) return setter;
    if (FloatSetter setter = BindField(*component, binding.property)) return setter;
    // Reached only when no binder or registered field has taken "enabled".
    if (binding.property == "enabled")
        if (auto* b = dynamic_cast<Behaviour*>(component)) {
            ObjectRef ref(b);
            return [ref](float v) {
                if (auto* o = static_cast<Behaviour*>(ref.get())) o->SetEnabled(v >= 0.5f);
            };
        }
    return fail(binding.component + " on '" + where + "' has no animatable property '" +
                binding.property + "'");
}

namespace {

// The part count of a vector-like field kind (0 for anything else).
int PartCount(ValueKind kind) {
    // These counts must agree with the parts SetPart accepts, or the name check and the real
    // binding would disagree about a field.
    switch (kind) {
        case ValueKind::Vec2:
            return 2;
        case ValueKind::Vec3:
            return 3;
        case ValueKind::Vec4:
        case ValueKind::Quat:
        case ValueKind::Color:
            return 4;
        default:
            return 0;
    }
}

// The Transform properties BindTransform sets.
bool IsTransformProperty(std::string_view property) {
    const auto dot = property.find('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view field = property.substr(0, dot);
    const std::string_view member = property.substr(dot + 1);
    if (member != "x" && member != "y" && member != "z" && member != "w") return false;
    if (field == "localRotation") return true;
    // Of these four fields only localRotation has a w; the others stop at z.
    return member != "w" &&
           (field == "localPosition" || field == "localScale" || field == "localEulerAngles");
}

}  // namespace

bool CheckBindingNames(const CurveBinding& binding, std::string* why) {
    auto fail = [&](std::string text) {
        if (why) *why = std::move(text);
        return false;
    };
    if (binding.component == "SceneObject") {
        return binding.property == "active" ||
               fail("SceneObject has no animated property '" + binding.property + "'");
    }
    const TypeInfo* type = TypeRegistry::Find(binding.component);
    if (!type) return fail("unknown component type '" + binding.component + "'");
    // Has to come before the field test: a binder may handle names that are not registered fields,
    // and those would be refused further down.
    for (const Binder& b : Binders()) {
        const TypeInfo* handled = TypeRegistry::Find(b.typeName);
        if (handled && type->IsA(*handled)) return true;
    }
    if (type->IsA(Transform::StaticType()) && IsTransformProperty(binding.property)) return true;
    const std::string_view property = binding.property;
    const auto dot = property.find('.');
    if (const FieldInfo* field = type->FindField(property.substr(0, dot))) {
        const ValueKind kind = field->kind();
        if (dot == std::string_view::npos) {
            if (kind == ValueKind::Float || kind == ValueKind::Int || kind == ValueKind::Bool)
                return true;
        } else if (const auto index = MemberIndex(property.substr(dot + 1));
                   index && *index < PartCount(kind)) {
            return true;
        }
    }
    if (property == "enabled" && type->IsA(Behaviour::StaticType())) return true;
    return fail(binding.component + " has no animatable property '" + binding.property + "'");
}

}  // namespace engine
