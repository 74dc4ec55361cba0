#pragma once
// FieldTraits and ArgConvert for the plain kinds: bool, int, float, double, string, enums, the math
// types and lists of any supported type. JSON is touched only through the functions declared here
// (defined in field_traits.cpp), so component headers need only nlohmann/json_fwd.hpp.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/type_registry.h"

namespace engine {

namespace json_io {
// Each Read returns false after reader.Fail("expected ...") when j has the wrong shape.
bool Read(bool& out, const nlohmann::json& j, FieldReader& r);
bool Read(int& out, const nlohmann::json& j, FieldReader& r);
bool Read(float& out, const nlohmann::json& j, FieldReader& r);
bool Read(double& out, const nlohmann::json& j, FieldReader& r);
bool Read(std::string& out, const nlohmann::json& j, FieldReader& r);
bool Read(Vec2& out, const nlohmann::json& j, FieldReader& r);
bool Read(Vec3& out, const nlohmann::json& j, FieldReader& r);
bool Read(Vec4& out, const nlohmann::json& j, FieldReader& r);
// [x, y, z] Euler degrees or [x, y, z, w].
bool Read(Quat& out, const nlohmann::json& j, FieldReader& r);
// [r, g, b], [r, g, b, a] or "#RRGGBB(AA)".
bool Read(Color& out, const nlohmann::json& j, FieldReader& r);
// [x, y, width, height].
bool Read(Rect& out, const nlohmann::json& j, FieldReader& r);
void Write(nlohmann::json& j, bool v);
void Write(nlohmann::json& j, int v);
void Write(nlohmann::json& j, float v);
void Write(nlohmann::json& j, double v);
void Write(nlohmann::json& j, const std::string& v);
void Write(nlohmann::json& j, Vec2 v);
void Write(nlohmann::json& j, Vec3 v);
void Write(nlohmann::json& j, Vec4 v);
void Write(nlohmann::json& j, Quat v);
void Write(nlohmann::json& j, Color v);
void Write(nlohmann::json& j, Rect v);
// Calls `element` for each item of a JSON array (with the index pushed on the error path);
// false after Fail("expected a list") when j is not an array or when an element fails.
bool ReadArray(const nlohmann::json& j, FieldReader& r,
               const std::function<bool(std::size_t count)>& resize,
               const std::function<bool(std::size_t i, const nlohmann::json& item)>& element);
// Makes j an array of n items, filled by `element`.
void WriteArray(nlohmann::json& j, std::size_t n,
                const std::function<void(std::size_t i, nlohmann::json& item)>& element);
void WriteNull(nlohmann::json& j);
}  // namespace json_io

namespace detail {
template <class T>
constexpr ValueKind KindOf() {
    if constexpr (std::is_same_v<T, bool>)
        return ValueKind::Bool;
    else if constexpr (std::is_same_v<T, int> || std::is_enum_v<T>)
        return ValueKind::Int;
    else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
        return ValueKind::Float;
    else if constexpr (std::is_same_v<T, std::string>)
        return ValueKind::String;
    else if constexpr (std::is_same_v<T, Vec2>)
        return ValueKind::Vec2;
    else if constexpr (std::is_same_v<T, Vec3>)
        return ValueKind::Vec3;
    else if constexpr (std::is_same_v<T, Vec4>)
        return ValueKind::Vec4;
    else if constexpr (std::is_same_v<T, Quat>)
        return ValueKind::Quat;
    else if constexpr (std::is_same_v<T, Color>)
        return ValueKind::Color;
    else if constexpr (std::is_same_v<T, Rect>)
        return ValueKind::Rect;
    else
        return ValueKind::None;
}
template <class T>
constexpr bool kIsPlain = KindOf<T>() != ValueKind::None && !std::is_enum_v<T>;
const char* PlainTypeName(ValueKind kind);
}  // namespace detail

// Plain single values.
template <class T>
struct FieldTraits<T, std::enable_if_t<detail::kIsPlain<T>>> {
    static constexpr ValueKind kKind = detail::KindOf<T>();
    static constexpr bool kHasReferences = false;
    static std::string TypeName() { return detail::PlainTypeName(kKind); }
    static bool Read(T& out, const nlohmann::json& j, FieldReader& r) {
        return json_io::Read(out, j, r);
    }
    static void Write(const T& v, nlohmann::json& j, const FieldWriter&) { json_io::Write(j, v); }
    static bool ToValue(const T& v, Value& out) {
        if constexpr (std::is_same_v<T, double>)
            out = static_cast<float>(v);
        else
            out = v;
        return true;
    }
    static bool FromValue(T& out, const Value& v) {
        auto c = ValueAs<T>(v);
        if (!c) return false;
        out = *c;
        return true;
    }
    static void Remap(T&, const ObjectRemap&) {}
};

// Enumerations, as their integer value.
template <class T>
struct FieldTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    static constexpr ValueKind kKind = ValueKind::Int;
    static constexpr bool kHasReferences = false;
    static std::string TypeName() { return "integer"; }
    static bool Read(T& out, const nlohmann::json& j, FieldReader& r) {
        int v = 0;
        if (!json_io::Read(v, j, r)) return false;
        out = static_cast<T>(v);
        return true;
    }
    static void Write(const T& v, nlohmann::json& j, const FieldWriter&) {
        json_io::Write(j, static_cast<int>(v));
    }
    static bool ToValue(const T& v, Value& out) {
        out = static_cast<int>(v);
        return true;
    }
    static bool FromValue(T& out, const Value& v) {
        auto c = ValueAs<int>(v);
        if (!c) return false;
        out = static_cast<T>(*c);
        return true;
    }
    static void Remap(T&, const ObjectRemap&) {}
};

// Lists of any supported type, as JSON arrays.
template <class T>
struct FieldTraits<std::vector<T>> {
    using Elem = FieldTraits<T>;
    static constexpr ValueKind kKind = ValueKind::None;
    static constexpr bool kHasReferences = Elem::kHasReferences;
    static std::string TypeName() { return "list of " + Elem::TypeName(); }
    static bool Read(std::vector<T>& out, const nlohmann::json& j, FieldReader& r) {
        return json_io::ReadArray(
            j, r,
            [&](std::size_t n) {
                out.clear();
                out.resize(n);
                return true;
            },
            [&](std::size_t i, const nlohmann::json& item) { return Elem::Read(out[i], item, r); });
    }
    static void Write(const std::vector<T>& v, nlohmann::json& j, const FieldWriter& w) {
        json_io::WriteArray(
            j, v.size(), [&](std::size_t i, nlohmann::json& item) { Elem::Write(v[i], item, w); });
    }
    static bool ToValue(const std::vector<T>&, Value&) { return false; }
    static bool FromValue(std::vector<T>&, const Value&) { return false; }
    static void Remap(std::vector<T>& v, const ObjectRemap& m) {
        if constexpr (Elem::kHasReferences)
            for (auto& e : v) Elem::Remap(e, m);
    }
};

// Operation arguments: plain values and enums.
template <class T>
struct ArgConvert<T, std::enable_if_t<detail::KindOf<T>() != ValueKind::None>> {
    static constexpr ValueKind kKind = detail::KindOf<T>();
    static std::optional<T> From(const Value& v) {
        if constexpr (std::is_enum_v<T>) {
            auto i = ValueAs<int>(v);
            if (!i) return std::nullopt;
            return static_cast<T>(*i);
        } else {
            return ValueAs<T>(v);
        }
    }
};
// Pointers to objects (scene objects, components, interfaces of components): an empty Value, a
// dead object (both give null) or a live object of that type.
template <class T>
struct ArgConvert<T*, std::enable_if_t<std::is_polymorphic_v<T>>> {
    static constexpr ValueKind kKind = ValueKind::Object;
    static std::optional<T*> From(const Value& v) {
        if (v.empty()) return static_cast<T*>(nullptr);
        auto r = v.get_if<ObjectRef>();
        if (!r) return std::nullopt;
        if (!r->get()) return static_cast<T*>(nullptr);
        T* t = dynamic_cast<T*>(r->get());
        if (!t) return std::nullopt;
        return t;
    }
};

}  // namespace engine
