#pragma once
// A single value of a registered field or an operation argument, as the animation system, UI
// events and scene files pass them around by name.
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/core/object.h"
#include "engine/math/math.h"

namespace engine {

enum class ValueKind {
    None,
    Bool,
    Int,
    Float,
    String,
    Vec2,
    Vec3,
    Vec4,
    Quat,
    Color,
    Rect,
    Object
};

using ValueVariant = std::variant<std::monostate, bool, int, float, std::string, Vec2, Vec3, Vec4,
                                  Quat, Color, Rect, ObjectRef>;

// A value of one of the kinds above (None when empty). Order of alternatives matches ValueKind.
struct Value : ValueVariant {
    using ValueVariant::ValueVariant;
    Value() = default;
    Value(const char* s) : ValueVariant(std::string(s)) {}
    template <class T>
    requires std::is_base_of_v<Object, T> Value(T* o) : ValueVariant(ObjectRef(o)) {}

    ValueKind kind() const { return static_cast<ValueKind>(index()); }
    bool empty() const { return index() == 0; }
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(this);
    }
};

// "none", "bool", "int", "float", "string", "Vec2", ..., "object".
const char* ValueKindName(ValueKind kind);
// Readable form for logs: 1, 0.5, "text", (1, 2, 3), <object name>.
std::string ToString(const Value& v);

// Converts a Value to T where that is lossless or the usual widening (int -> float, int -> bool,
// float with an integral value -> int, Vec4 <-> Color, Vec3 -> Quat as Euler degrees).
template <class T>
std::optional<T> ValueAs(const Value& v);

template <>
std::optional<bool> ValueAs<bool>(const Value& v);
template <>
std::optional<int> ValueAs<int>(const Value& v);
template <>
std::optional<float> ValueAs<float>(const Value& v);
template <>
std::optional<double> ValueAs<double>(const Value& v);
template <>
std::optional<std::string> ValueAs<std::string>(const Value& v);
template <>
std::optional<Vec2> ValueAs<Vec2>(const Value& v);
template <>
std::optional<Vec3> ValueAs<Vec3>(const Value& v);
template <>
std::optional<Vec4> ValueAs<Vec4>(const Value& v);
template <>
std::optional<Quat> ValueAs<Quat>(const Value& v);
template <>
std::optional<Color> ValueAs<Color>(const Value& v);
template <>
std::optional<Rect> ValueAs<Rect>(const Value& v);
template <>
std::optional<ObjectRef> ValueAs<ObjectRef>(const Value& v);

}  // namespace engine
