#pragma once
// The Android interop the app calls by class and method name with boxed arguments: create an
// object by class name, call instance and static methods, read static fields, release handles.
// A runtime serves the classes: on desktop, the desktop runtime (desktop_runtime.h).
// Creating an object of an unknown class gives a null object (and a log line); calling an
// unknown method, passing wrong arguments or a failure on the Java side throws JavaException,
// which callers catch at their boundary.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace platform::android {

class Value;
using Args = std::vector<Value>;

// An exception raised on the Java side (or by a bad call), with the Java exception's text.
class JavaException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The runtime's side of one object; runtimes derive their classes from it.
class Object {
  public:
    virtual ~Object() = default;
    virtual std::string ClassName() const = 0;
    // Calls an instance method; throws JavaException for an unknown method or bad arguments.
    virtual Value Call(const std::string& method, const Args& args) = 0;
};

// A handle on a Java object; copies share the object. Null when creation gave no object.
class JavaObject {
  public:
    JavaObject() = default;
    explicit JavaObject(std::shared_ptr<Object> object) : object_(std::move(object)) {}
    // Creates an object of `className` with constructor arguments; null (logged) when the class
    // is unknown to the runtime.
    static JavaObject New(const std::string& className, const Args& args);
    static JavaObject New(const std::string& className);

    bool IsNull() const { return object_ == nullptr; }
    explicit operator bool() const { return object_ != nullptr; }
    std::string ClassName() const;
    // Calls an instance method; throws JavaException on a null object or a failed call.
    // (Overloads instead of "= {}" defaults: Value is still incomplete here, and clang needs the
    // argument vector's type complete wherever a default argument names it.)
    Value Call(const std::string& method, const Args& args) const;
    Value Call(const std::string& method) const;
    template <typename T>
    T Call(const std::string& method, const Args& args) const;
    template <typename T>
    T Call(const std::string& method) const;
    // Releases this handle's reference (the object goes when its last handle does).
    void Release() { object_.reset(); }
    const std::shared_ptr<Object>& object() const { return object_; }
    bool operator==(const JavaObject& other) const { return object_ == other.object_; }

  private:
    std::shared_ptr<Object> object_;
};

// A boxed argument or result: null, bool, int, long, float, double, string, string array or
// object.
class Value {
  public:
    using Storage = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double,
                                 std::string, std::vector<std::string>, JavaObject>;
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : v_(v) {}
    Value(std::int32_t v) : v_(v) {}
    Value(std::int64_t v) : v_(v) {}
    Value(float v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(std::vector<std::string> v) : v_(std::move(v)) {}
    Value(JavaObject v) {
        if (v) v_ = std::move(v);
    }

    bool IsNull() const { return std::holds_alternative<std::monostate>(v_); }
    // Typed reads; each throws JavaException when the value holds another type. AsLong also
    // reads an int, AsDouble a float; AsObject and AsString read null as a null object / "".
    bool AsBool() const;
    std::int32_t AsInt() const;
    std::int64_t AsLong() const;
    float AsFloat() const;
    double AsDouble() const;
    std::string AsString() const;
    std::vector<std::string> AsStringArray() const;
    JavaObject AsObject() const;
    // The Java-style type name, for error texts ("int", "java.lang.String", ...).
    std::string TypeName() const;
    const Storage& storage() const { return v_; }

  private:
    Storage v_;
};

// Static side of a class: static methods and static fields.
class JavaClass {
  public:
    explicit JavaClass(std::string className) : name_(std::move(className)) {}
    // Calls a static method; throws JavaException for an unknown class or method.
    Value CallStatic(const std::string& method, const Args& args = {}) const;
    template <typename T>
    T CallStatic(const std::string& method, const Args& args = {}) const;
    // Reads a static field; throws JavaException for an unknown class or field.
    Value GetStatic(const std::string& field) const;
    const std::string& name() const { return name_; }

  private:
    std::string name_;
};

// What a runtime serves for one class name.
struct ClassDef {
    std::function<std::shared_ptr<Object>(const Args&)> construct;  // null: no public constructor
    std::map<std::string, std::function<Value(const Args&)>> staticMethods;
    std::map<std::string, std::function<Value()>> staticFields;
};

// The class registry of the current runtime (main thread).
class Runtime {
  public:
    static void RegisterClass(const std::string& name, ClassDef def);
    static bool HasClass(const std::string& name);
    // Forgets every class (and so the runtime's state reachable through them).
    static void Clear();
};

// Checks that `args` holds `count` values; throws JavaException naming `method` otherwise.
void ExpectArgs(const std::string& method, const Args& args, std::size_t count);

template <typename T>
T Unbox(const Value& v) {
    if constexpr (std::is_same_v<T, bool>)
        return v.AsBool();
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return v.AsInt();
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return v.AsLong();
    else if constexpr (std::is_same_v<T, float>)
        return v.AsFloat();
    else if constexpr (std::is_same_v<T, double>)
        return v.AsDouble();
    else if constexpr (std::is_same_v<T, std::string>)
        return v.AsString();
    else if constexpr (std::is_same_v<T, std::vector<std::string>>)
        return v.AsStringArray();
    else if constexpr (std::is_same_v<T, JavaObject>)
        return v.AsObject();
    else if constexpr (std::is_same_v<T, Value>)
        return v;
    else
        static_assert(sizeof(T) == 0, "unsupported boxed type");
}

template <typename T>
T JavaObject::Call(const std::string& method, const Args& args) const {
    return Unbox<T>(Call(method, args));
}

template <typename T>
T JavaObject::Call(const std::string& method) const {
    return Unbox<T>(Call(method, Args{}));
}

inline Value JavaObject::Call(const std::string& method) const {
    return Call(method, Args{});
}
inline JavaObject JavaObject::New(const std::string& className) {
    return New(className, Args{});
}

template <typename T>
T JavaClass::CallStatic(const std::string& method, const Args& args) const {
    return Unbox<T>(CallStatic(method, args));
}

}  // namespace platform::android
