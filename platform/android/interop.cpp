/*
 * Connects calls made by name to whatever classes a runtime has registered. A registry maps class
 * names to ClassDefs; object creation, static calls and static reads look there first, while
 * instance calls go straight to the object behind the handle. Arguments and results travel as
 * Values, and the typed reads turn a wrong type into a JavaException. Classes must be registered
 * before they are used by name.
 */
#include "platform/android/interop.h"

#include <cmath>

#include "engine/core/log.h"

namespace platform::android {

namespace {

// Function-local static, so the registry exists even if a class is registered during static
// initialisation.
std::map<std::string, ClassDef>& Classes() {
    static std::map<std::string, ClassDef> classes;
    return classes;
}

[[noreturn]] void Mismatch(const Value& v, const char* wanted) {
    throw JavaException("java.lang.ClassCastException: " + v.TypeName() + " is not " + wanted);
}

}  // namespace

// An unregistered class and one without a constructor end the same way, in a log line and a null
// handle. An exception thrown by the constructor, such as for a wrong argument count, passes
// through to the caller.
JavaObject JavaObject::New(const std::string& className, const Args& args) {
    auto it = Classes().find(className);
    if (it == Classes().end() || !it->second.construct) {
        engine::Log::Error("Android interop: no class " + className);
        return {};
    }
    return JavaObject(it->second.construct(args));
}

std::string JavaObject::ClassName() const {
    return object_ ? object_->ClassName() : std::string();
}

Value JavaObject::Call(const std::string& method, const Args& args) const {
    if (!object_)
        throw JavaException("java.lang.NullPointerException: " + method + " on a null object");
    return object_->Call(method, args);
}

bool Value::AsBool() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    Mismatch(*this, "boolean");
}

std::int32_t Value::AsInt() const {
    if (auto* i = std::get_if<std::int32_t>(&v_)) return *i;
    Mismatch(*this, "int");
}

// Widens an int to a long. The reverse does not hold: AsInt on a boxed 64-bit 5 throws, so the
// type chosen when boxing matters.
std::int64_t Value::AsLong() const {
    if (auto* l = std::get_if<std::int64_t>(&v_)) return *l;
    if (auto* i = std::get_if<std::int32_t>(&v_)) return *i;
    Mismatch(*this, "long");
}

float Value::AsFloat() const {
    if (auto* f = std::get_if<float>(&v_)) return *f;
    Mismatch(*this, "float");
}

double Value::AsDouble() const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    if (auto* f = std::get_if<float>(&v_)) return *f;
    Mismatch(*this, "double");
}

// Null reads as "", so a caller that must tell the two apart has to ask IsNull first. The bool and
// number reads throw on null instead.
std::string Value::AsString() const {
    if (auto* s = std::get_if<std::string>(&v_)) return *s;
    if (IsNull()) return {};
    Mismatch(*this, "java.lang.String");
}

std::vector<std::string> Value::AsStringArray() const {
    if (auto* a = std::get_if<std::vector<std::string>>(&v_)) return *a;
    if (IsNull()) return {};
    Mismatch(*this, "java.lang.String[]");
}

JavaObject Value::AsObject() const {
    // The Value constructor stores a null handle as plain null, so a handle found here is not
    // null, and null objects take the next line.
    if (auto* o = std::get_if<JavaObject>(&v_)) return *o;
    if (IsNull()) return {};
    Mismatch(*this, "an object");
}

std::string Value::TypeName() const {
    // The case numbers follow the order of alternatives in Value::Storage; reordering or extending
    // that variant means changing this switch as well. The default case is the object, named by
    // its own class.
    switch (v_.index()) {
        case 0:
            return "null";
        case 1:
            return "boolean";
        case 2:
            return "int";
        case 3:
            return "long";
        case 4:
            return "float";
        case 5:
            return "double";
        case 6:
            return "java.lang.String";
        case 7:
            return "java.lang.String[]";
        default:
            return std::get<JavaObject>(v_).ClassName();
    }
}

// Unlike New, an unknown class throws here, with a different error text from an unknown method.
Value JavaClass::CallStatic(const std::string& method, const Args& args) const {
    auto it = Classes().find(name_);
    if (it == Classes().end()) throw JavaException("java.lang.ClassNotFoundException: " + name_);
    auto m = it->second.staticMethods.find(method);
    if (m == it->second.staticMethods.end())
        throw JavaException("java.lang.NoSuchMethodError: " + name_ + "." + method);
    return m->second(args);
}

Value JavaClass::GetStatic(const std::string& field) const {
    auto it = Classes().find(name_);
    if (it == Classes().end()) throw JavaException("java.lang.ClassNotFoundException: " + name_);
    auto f = it->second.staticFields.find(field);
    if (f == it->second.staticFields.end())
        throw JavaException("java.lang.NoSuchFieldError: " + name_ + "." + field);
    return f->second();
}

void Runtime::RegisterClass(const std::string& name, ClassDef def) {
    // Replaces the whole definition; static methods and fields of an earlier one are not merged
    // in.
    Classes()[name] = std::move(def);
}

bool Runtime::HasClass(const std::string& name) {
    return Classes().count(name) != 0;
}

// Handles already given out keep their objects alive through their shared pointers; only lookups
// by name stop working.
void Runtime::Clear() {
    Classes().clear();
}

// Checks the count alone. Wrong types surface later, when the method reads an argument with AsInt,
// AsString or the like.
void ExpectArgs(const std::string& method, const Args& args, std::size_t count) {
    if (args.size() != count)
        throw JavaException("java.lang.NoSuchMethodError: " + method + " takes " +
                            std::to_string(count) + " argument(s), given " +
                            std::to_string(args.size()));
}

}  // namespace platform::android
