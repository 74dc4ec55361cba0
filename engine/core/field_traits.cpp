/*
 * Converts plain values, math types and lists to and from JSON for the field traits. Each Read
 * checks the shape first and reports a mismatch through the FieldReader, returning false; the
 * fixed-size number types share ReadNumbers and differ in the counts they accept. Write produces
 * forms that the matching Read accepts. Lists are walked here while callbacks handle the elements,
 * which keeps the full JSON header out of the templates.
 */
#include "engine/core/field_traits.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace engine {

namespace detail {
// Names the JSON form a reader would expect, so float and double share "number". Kinds without a
// plain form fall to "value".
const char* PlainTypeName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Bool:
            return "bool";
        case ValueKind::Int:
            return "integer";
        case ValueKind::Float:
            return "number";
        case ValueKind::String:
            return "string";
        case ValueKind::Vec2:
            return "[x, y]";
        case ValueKind::Vec3:
            return "[x, y, z]";
        case ValueKind::Vec4:
            return "[x, y, z, w]";
        case ValueKind::Quat:
            return "rotation";
        case ValueKind::Color:
            return "colour";
        case ValueKind::Rect:
            return "[x, y, width, height]";
        default:
            return "value";
    }
}
}  // namespace detail

namespace json_io {

namespace {
// Reads n numbers from a JSON array of exactly `n` (or between lo and hi) numbers.
bool ReadNumbers(const nlohmann::json& j, std::size_t lo, std::size_t hi, float* out,
                 std::size_t& n) {
    // Reports nothing itself: callers turn a wrong shape, count or number into one message. On
    // failure `out` may be partly filled, so they pass a local array and assign their result only
    // after success.
    if (!j.is_array() || j.size() < lo || j.size() > hi) return false;
    n = j.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
        // A JSON number can be finite as a double yet overflow float: 1e39 becomes infinity and is
        // refused here.
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}
}  // namespace

bool Read(bool& out, const nlohmann::json& j, FieldReader& r) {
    if (!j.is_boolean()) return r.Fail("expected a bool");
    out = j.get<bool>();
    return true;
}

bool Read(int& out, const nlohmann::json& j, FieldReader& r) {
    if (j.is_number_integer()) {
        // Read as 64 bits so the range can be checked before narrowing: 2147483648 is refused
        // instead of wrapping to a negative int.
        auto v = j.get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) return r.Fail("expected an integer in range");
        out = static_cast<int>(v);
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        // Whole numbers written with a decimal point are accepted: 3.0 gives 3, while 2.5 fails.
        // The magnitude limit keeps the cast within int's range.
        if (std::floor(d) == d && std::fabs(d) < 2.0e9) {
            out = static_cast<int>(d);
            return true;
        }
    }
    return r.Fail("expected an integer");
}

bool Read(float& out, const nlohmann::json& j, FieldReader& r) {
    if (!j.is_number()) return r.Fail("expected a number");
    out = j.get<float>();
    // Checked after narrowing to catch overflow such as 1e39, so `out` has already been changed
    // when this fails.
    if (!std::isfinite(out)) return r.Fail("expected a finite number");
    return true;
}

bool Read(double& out, const nlohmann::json& j, FieldReader& r) {
    if (!j.is_number()) return r.Fail("expected a number");
    out = j.get<double>();
    if (!std::isfinite(out)) return r.Fail("expected a finite number");
    return true;
}

bool Read(std::string& out, const nlohmann::json& j, FieldReader& r) {
    if (!j.is_string()) return r.Fail("expected a string");
    out = j.get<std::string>();
    return true;
}

bool Read(Vec2& out, const nlohmann::json& j, FieldReader& r) {
    float v[2];
    std::size_t n;
    if (!ReadNumbers(j, 2, 2, v, n)) return r.Fail("expected [x, y]");
    out = {v[0], v[1]};
    return true;
}

bool Read(Vec3& out, const nlohmann::json& j, FieldReader& r) {
    float v[3];
    std::size_t n;
    if (!ReadNumbers(j, 3, 3, v, n)) return r.Fail("expected [x, y, z]");
    out = {v[0], v[1], v[2]};
    return true;
}

bool Read(Vec4& out, const nlohmann::json& j, FieldReader& r) {
    float v[4];
    std::size_t n;
    if (!ReadNumbers(j, 4, 4, v, n)) return r.Fail("expected [x, y, z, w]");
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

bool Read(Quat& out, const nlohmann::json& j, FieldReader& r) {
    float v[4];
    std::size_t n;
    if (!ReadNumbers(j, 3, 4, v, n))
        return r.Fail("expected Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
    // The count selects the meaning: three numbers are Euler degrees, four a quaternion. The
    // latter is normalized, so [0, 0, 0, 2] is read as [0, 0, 0, 1].
    out = n == 3 ? Quat::Euler(v[0], v[1], v[2]) : Quat(v[0], v[1], v[2], v[3]).normalized();
    return true;
}

bool Read(Color& out, const nlohmann::json& j, FieldReader& r) {
    // A string is only tried as hex; it never falls through to the array form.
    if (j.is_string()) {
        auto c = Color::FromHex(j.get<std::string>());
        if (!c) return r.Fail("expected a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB(AA)\"");
        out = *c;
        return true;
    }
    float v[4] = {0, 0, 0, 1};
    std::size_t n;
    if (!ReadNumbers(j, 3, 4, v, n))
        return r.Fail("expected a colour: [r, g, b], [r, g, b, a] or \"#RRGGBB(AA)\"");
    // Three numbers give an opaque colour: [1, 0, 0] is read with alpha 1.
    out = {v[0], v[1], v[2], n == 4 ? v[3] : 1.0f};
    return true;
}

bool Read(Rect& out, const nlohmann::json& j, FieldReader& r) {
    float v[4] = {0, 0, 0, 0};
    std::size_t n;
    if (!ReadNumbers(j, 4, 4, v, n)) return r.Fail("expected [x, y, width, height]");
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

void Write(nlohmann::json& j, bool v) {
    j = v;
}
void Write(nlohmann::json& j, int v) {
    j = v;
}
void Write(nlohmann::json& j, float v) {
    // The library stores floating numbers as double, so 0.1f is held as about 0.100000001, the
    // float's exact value.
    j = v;
}
void Write(nlohmann::json& j, double v) {
    j = v;
}
void Write(nlohmann::json& j, const std::string& v) {
    j = v;
}
void Write(nlohmann::json& j, Vec2 v) {
    // A braced list of numbers becomes a JSON array; the vector, colour and rectangle writers rely
    // on this too.
    j = {v.x, v.y};
}
void Write(nlohmann::json& j, Vec3 v) {
    j = {v.x, v.y, v.z};
}
void Write(nlohmann::json& j, Vec4 v) {
    j = {v.x, v.y, v.z, v.w};
}
void Write(nlohmann::json& j, Quat v) {
    // Written as three angles, which Read takes back through its Euler branch; the four quaternion
    // components themselves are not kept.
    Vec3 e = v.EulerAngles();
    j = {e.x, e.y, e.z};
}
void Write(nlohmann::json& j, Color v) {
    j = {v.r, v.g, v.b, v.a};
}
void Write(nlohmann::json& j, Rect v) {
    j = {v.x, v.y, v.width, v.height};
}
void WriteNull(nlohmann::json& j) {
    j = nullptr;
}

bool ReadArray(const nlohmann::json& j, FieldReader& r,
               const std::function<bool(std::size_t)>& resize,
               const std::function<bool(std::size_t, const nlohmann::json&)>& element) {
    if (!j.is_array()) return r.Fail("expected a list");
    // Room is made before any element is read, because the element callback writes to its index. A
    // false from `resize` is passed on without a message from here.
    if (!resize(j.size())) return false;
    for (std::size_t i = 0; i < j.size(); ++i) {
        // The index is on the path while the element reads, so an error inside it names its
        // position. Pop comes before the result is tested, which keeps the path balanced on
        // failure too.
        r.Push(std::to_string(i));
        bool ok = element(i, j[i]);
        r.Pop();
        // Stops at the first bad element; those before it have already been stored.
        if (!ok) return false;
    }
    return true;
}

void WriteArray(nlohmann::json& j, std::size_t n,
                const std::function<void(std::size_t, nlohmann::json&)>& element) {
    // Set up front so that an empty list is written as [] and not as null.
    j = nlohmann::json::array();
    for (std::size_t i = 0; i < n; ++i) {
        // Each item starts as null, and stays so if `element` leaves it alone.
        nlohmann::json item;
        element(i, item);
        j.push_back(std::move(item));
    }
}

}  // namespace json_io
}  // namespace engine
