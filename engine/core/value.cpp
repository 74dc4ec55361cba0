/*
 * Names, prints and converts the Value variant. ToString picks a branch by kind() and then reads
 * the matching alternative, so it depends on ValueKind and ValueVariant listing their entries in
 * the same order. Each ValueAs specialisation tries the exact type before any conversion and
 * returns nullopt when nothing fits, which lets callers reject a value without exceptions.
 */
#include "engine/core/value.h"

#include <cmath>
#include <sstream>

#include "engine/core/type_registry.h"

namespace engine {

// The switch has no default, so a compiler can warn when a new kind lacks a name; the "?" is
// reached only by a number outside the enumerators.
const char* ValueKindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::None:
            return "none";
        case ValueKind::Bool:
            return "bool";
        case ValueKind::Int:
            return "int";
        case ValueKind::Float:
            return "float";
        case ValueKind::String:
            return "string";
        case ValueKind::Vec2:
            return "Vec2";
        case ValueKind::Vec3:
            return "Vec3";
        case ValueKind::Vec4:
            return "Vec4";
        case ValueKind::Quat:
            return "Quat";
        case ValueKind::Color:
            return "Color";
        case ValueKind::Rect:
            return "Rect";
        case ValueKind::Object:
            return "object";
    }
    return "?";
}

// If a kind and its alternative fell out of step, std::get would throw std::bad_variant_access
// here.
std::string ToString(const Value& v) {
    std::ostringstream s;
    switch (v.kind()) {
        case ValueKind::None:
            return "none";
        case ValueKind::Bool:
            return std::get<bool>(v) ? "true" : "false";
        case ValueKind::Int:
            s << std::get<int>(v);
            break;
        case ValueKind::Float:
            // Uses the stream's default six significant digits, so 1234567 prints as 1.23457e+06.
            // The text is for reading and cannot restore the exact value.
            s << std::get<float>(v);
            break;
        case ValueKind::String:
            // The quotes tell the string "3" from the number 3. Quotes inside the text are not
            // escaped.
            return "\"" + std::get<std::string>(v) + "\"";
        case ValueKind::Vec2: {
            auto a = std::get<Vec2>(v);
            s << "(" << a.x << ", " << a.y << ")";
            break;
        }
        case ValueKind::Vec3: {
            auto a = std::get<Vec3>(v);
            s << "(" << a.x << ", " << a.y << ", " << a.z << ")";
            break;
        }
        case ValueKind::Vec4: {
            auto a = std::get<Vec4>(v);
            s << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ")";
            break;
        }
        case ValueKind::Quat: {
            auto a = std::get<Quat>(v);
            s << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ")";
            break;
        }
        case ValueKind::Color: {
            auto a = std::get<Color>(v);
            s << "RGBA(" << a.r << ", " << a.g << ", " << a.b << ", " << a.a << ")";
            break;
        }
        case ValueKind::Rect: {
            auto a = std::get<Rect>(v);
            s << "(x:" << a.x << ", y:" << a.y << ", width:" << a.width << ", height:" << a.height
              << ")";
            break;
        }
        case ValueKind::Object: {
            Object* o = std::get<ObjectRef>(v).get();
            // Must come before the next line, which calls through the pointer. A reference to
            // nothing prints "<null>", while an empty Value prints "none".
            if (!o) return "<null>";
            s << "<" << o->Type().name() << " #" << o->instanceId() << ">";
            break;
        }
    }
    return s.str();
}

template <>
std::optional<bool> ValueAs<bool>(const Value& v) {
    if (auto b = v.get_if<bool>()) return *b;
    // Any nonzero integer counts as true, -3 included. Floats are not accepted, so 1.0 gives
    // nullopt.
    if (auto i = v.get_if<int>()) return *i != 0;
    return std::nullopt;
}
template <>
std::optional<int> ValueAs<int>(const Value& v) {
    if (auto i = v.get_if<int>()) return *i;
    if (auto b = v.get_if<bool>()) return *b ? 1 : 0;
    if (auto f = v.get_if<float>()) {
        // The floor test rejects fractions and also NaN, which never equals itself. Infinity
        // passes it but fails the size limit. That limit lies below the largest 32-bit int,
        // 2147483647, so the cast cannot overflow: -3.0 gives -3, while 2.5 and 2.0e9 give
        // nullopt.
        if (std::floor(*f) == *f && std::fabs(*f) < 2.0e9f) return static_cast<int>(*f);
    }
    return std::nullopt;
}
template <>
std::optional<float> ValueAs<float>(const Value& v) {
    if (auto f = v.get_if<float>()) return *f;
    // Integers beyond 2^24 may be rounded: 16777217 becomes 16777216.
    if (auto i = v.get_if<int>()) return static_cast<float>(*i);
    return std::nullopt;
}
template <>
std::optional<double> ValueAs<double>(const Value& v) {
    // Goes through float, so it accepts the same kinds and carries no more than float precision,
    // even for a large int.
    auto f = ValueAs<float>(v);
    if (!f) return std::nullopt;
    return static_cast<double>(*f);
}
template <>
std::optional<std::string> ValueAs<std::string>(const Value& v) {
    // Numbers and bools are not turned into text; ToString is the way to print them.
    if (auto s = v.get_if<std::string>()) return *s;
    return std::nullopt;
}
template <>
std::optional<Vec2> ValueAs<Vec2>(const Value& v) {
    if (auto a = v.get_if<Vec2>()) return *a;
    // Drops z, so (1, 2, 3) becomes (1, 2). Converting back gives (1, 2, 0), not the original.
    if (auto a = v.get_if<Vec3>()) return a->xy();
    return std::nullopt;
}
template <>
std::optional<Vec3> ValueAs<Vec3>(const Value& v) {
    if (auto a = v.get_if<Vec3>()) return *a;
    if (auto a = v.get_if<Vec2>()) return Vec3(*a, 0);
    return std::nullopt;
}
template <>
std::optional<Vec4> ValueAs<Vec4>(const Value& v) {
    if (auto a = v.get_if<Vec4>()) return *a;
    if (auto a = v.get_if<Color>()) return a->ToVec4();
    return std::nullopt;
}
template <>
std::optional<Quat> ValueAs<Quat>(const Value& v) {
    if (auto a = v.get_if<Quat>()) return *a;
    // Three numbers are read as angles, but four are taken directly as quaternion components in x,
    // y, z, w order. No normalisation happens here, so a Vec4 should already hold a unit rotation.
    if (auto a = v.get_if<Vec3>()) return Quat::Euler(*a);
    if (auto a = v.get_if<Vec4>()) return Quat(a->x, a->y, a->z, a->w);
    return std::nullopt;
}
template <>
std::optional<Color> ValueAs<Color>(const Value& v) {
    if (auto a = v.get_if<Color>()) return *a;
    if (auto a = v.get_if<Vec4>()) return Color::FromVec4(*a);
    return std::nullopt;
}
template <>
std::optional<Rect> ValueAs<Rect>(const Value& v) {
    if (auto a = v.get_if<Rect>()) return *a;
    return std::nullopt;
}
template <>
std::optional<ObjectRef> ValueAs<ObjectRef>(const Value& v) {
    // An empty Value means a null reference here and counts as success, whereas the other
    // specialisations return nullopt for it. Callers must therefore expect a successful result
    // that points to nothing.
    if (v.empty()) return ObjectRef();
    // The type of the referenced object is not checked, so a caller that needs a particular class
    // must test for it.
    if (auto a = v.get_if<ObjectRef>()) return *a;
    return std::nullopt;
}

}  // namespace engine
