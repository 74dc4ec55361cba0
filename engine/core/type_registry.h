#pragma once
// Types by name. Every component type declares, once beside its class, its name, its base, its
// scene settings (fields) and its operations callable by name with at most one argument. The same
// description serves scene loading, copying a component, instantiating templates, animation by
// field name, UI events wired in a scene and printing an object.
//
// In the class (public section):      KORVEL_TYPE(Mover, engine::Behaviour)
// In one .cpp (include type_builder.h):
//     KORVEL_REGISTER(Mover) {
//         KORVEL_FIELD(speed);                    // public setting, by member
//         type.Property("alpha", &Self::alpha, &Self::SetAlpha);   // getter/setter pair
//         KORVEL_OP(Jump);                        // void Jump(int) callable by name
//         type.ExecutionOrder(-100);              // Start/Update/... run before order-0 types
//     }
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/static_reset.h"
#include "engine/core/value.h"

namespace engine {

class TypeInfo;
template <class C>
class TypeBuilder;

// How a C++ type is read from and written to scene JSON, exchanged as a Value and remapped.
// Specialised below for scalars, math types, enums and lists, and in engine/scene for references,
// events and assets. A type without a specialisation cannot be registered as a field.
template <class T, class Enable = void>
struct FieldTraits;
// How an operation's argument converts from a Value (specialised like FieldTraits).
template <class T, class Enable = void>
struct ArgConvert;

// Maps objects of a copied hierarchy to their copies (Instantiate); others map to themselves.
class ObjectRemap {
  public:
    virtual ~ObjectRemap() = default;
    virtual Object* Map(Object* original) const = 0;
};

// What a field needs while it is read from a scene file. Errors name the JSON path.
class FieldReader {
  public:
    virtual ~FieldReader() = default;
    // Records an error at the current JSON path (the first one wins); always returns false.
    virtual bool Fail(std::string_view message) = 0;
    // Descends into a member or array element of the value being read, for error paths.
    virtual void Push(std::string_view segment) = 0;
    virtual void Pop() = 0;
    // Asks for the object at `path` (relative to the object being read, absolute from the scene
    // root, or "template:Name"); `apply` runs once every object exists, with the scene object
    // found (never null), and returns false after calling Fail when it does not fit.
    using Apply = std::function<bool(Object& target, FieldReader& reader)>;
    virtual void ResolveLater(const std::string& path, Apply apply) = 0;
    // Loads an asset of `type` through the registered loader. A registered loader that fails
    // reports the error (and the result is null); with no loader registered the result is null
    // and no error is reported (the path is kept for late binding).
    virtual std::shared_ptr<void> LoadAsset(std::type_index type, const std::string& path,
                                            bool& failed) = 0;
};

// What a field needs while it is written out (printing an object, saving).
class FieldWriter {
  public:
    virtual ~FieldWriter() = default;
    // Path of a referenced object as the reader would resolve it.
    virtual std::string PathOf(const Object* target) const = 0;
};

// One registered setting of a type.
class FieldInfo {
  public:
    virtual ~FieldInfo() = default;
    const std::string& name() const { return name_; }
    // The kind Get/Set exchange; None for lists, events and assets.
    ValueKind kind() const { return kind_; }
    // Readable type for errors: "number", "bool", "string", "[x, y, z]", "list of ...".
    virtual std::string typeName() const = 0;

    // Reads the field as a Value; false when the field is not a single value.
    virtual bool Get(const Object& obj, Value& out) const = 0;
    // Writes the field from a Value (with the widening of ValueAs); false when it does not fit.
    virtual bool Set(Object& obj, const Value& v) const = 0;
    // Copies this field from one object of the type to another.
    virtual void Copy(const Object& from, Object& to) const = 0;
    // Reads the field from scene JSON; false after reader.Fail on a wrong value.
    virtual bool Read(Object& obj, const nlohmann::json& j, FieldReader& reader) const = 0;
    virtual void Write(const Object& obj, nlohmann::json& j, const FieldWriter& writer) const = 0;
    // Re-points references into a copied hierarchy.
    virtual void Remap(Object& obj, const ObjectRemap& remap) const = 0;
    // True when the field holds references (worth remapping).
    virtual bool HasReferences() const = 0;

  protected:
    FieldInfo(std::string name, ValueKind kind) : name_(std::move(name)), kind_(kind) {}

  private:
    std::string name_;
    ValueKind kind_;
};

// One operation callable by name with at most one argument.
class OperationInfo {
  public:
    virtual ~OperationInfo() = default;
    const std::string& name() const { return name_; }
    // Kind of the argument; None for an operation without one.
    ValueKind argumentKind() const { return argKind_; }
    // Calls the operation; false (nothing called) when the argument does not convert.
    virtual bool Invoke(Object& obj, const Value& argument) const = 0;
    // True when `argument` converts to the parameter (an empty argument fits no-argument ops).
    virtual bool Accepts(const Value& argument) const = 0;

  protected:
    OperationInfo(std::string name, ValueKind argKind)
        : name_(std::move(name)), argKind_(argKind) {}

  private:
    std::string name_;
    ValueKind argKind_;
};

// A registered type.
class TypeInfo {
  public:
    const std::string& name() const { return name_; }
    const TypeInfo* base() const { return base_; }
    // True when this type is `other` or derives from it.
    bool IsA(const TypeInfo& other) const;
    // Order of Start/Update/FixedUpdate/LateUpdate (ascending); inherited unless set.
    int executionOrder() const { return executionOrder_; }
    // True when Create() can make an instance (not abstract, default-constructible).
    bool CanCreate() const { return factory_ != nullptr; }
    std::unique_ptr<Object> Create() const { return factory_ ? factory_() : nullptr; }
    // Field or operation of this type or of a base (nearest first); null when none.
    const FieldInfo* FindField(std::string_view name) const;
    const OperationInfo* FindOperation(std::string_view name) const;
    // Fields of this type only / of the whole chain, base fields first.
    const std::vector<std::unique_ptr<FieldInfo>>& ownFields() const { return fields_; }
    std::vector<const FieldInfo*> AllFields() const;
    std::vector<const OperationInfo*> AllOperations() const;

    // Used by TypeBuilder and the registry.
    TypeInfo(std::string name, const TypeInfo* base);
    std::unique_ptr<Object> (*factory_)() = nullptr;
    std::vector<std::unique_ptr<FieldInfo>> fields_;
    std::vector<std::unique_ptr<OperationInfo>> operations_;
    int executionOrder_ = 0;
    bool executionOrderSet_ = false;
    std::type_index cppType_ = typeid(void);

  private:
    std::string name_;
    const TypeInfo* base_;
};

class TypeRegistry {
  public:
    // The type registered under `name`, or null.
    static const TypeInfo* Find(std::string_view name);
    // Every registered type, in registration order.
    static std::vector<const TypeInfo*> All();
    // Takes ownership of a described type and indexes it by name (a duplicate name logs an error
    // and keeps the first). Used by KORVEL_REGISTER.
    static const TypeInfo& Add(std::unique_ptr<TypeInfo> info);
};

// Field access by name on an object's registered type (searches base types too).
// Each returns false (changing nothing) when the field or operation is missing or does not fit.
bool GetFieldValue(const Object& obj, std::string_view field, Value& out);
bool SetFieldValue(Object& obj, std::string_view field, const Value& value);
// Calls a registered operation by name with at most one argument.
bool InvokeOperation(Object& obj, std::string_view operation, const Value& argument = {});
// True when the object's type offers the operation.
bool HasOperation(const Object& obj, std::string_view operation);
// Copies every registered field (the whole type chain) from one object to another of a type
// that is or derives from the source's type; false (nothing copied) otherwise.
bool CopyFields(const Object& from, Object& to);

}  // namespace engine

// Declares the registered type inside the class body. `Base` is the registered parent type
// (engine::Object for the roots).
#define KORVEL_TYPE(Class, Base)                      \
  public:                                             \
    using Self = Class;                               \
    using Super = Base;                               \
    static const ::engine::TypeInfo& StaticType();    \
    const ::engine::TypeInfo& Type() const override { \
        return StaticType();                          \
    }                                                 \
    static void Describe(::engine::TypeBuilder<Class>& type)
