/*
 * Answers questions about registered types by walking chains of TypeInfo linked through base_, and
 * keeps the process-wide table of those types. FinishType settles the execution order and passes
 * the type to TypeRegistry::Add, which owns it from then on. The helpers for objects at the end
 * start from obj.Type(), look up a field or operation by name and leave the value conversion to
 * what they find.
 */
#include "engine/core/type_registry.h"

#include <map>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"

namespace engine {

TypeInfo::TypeInfo(std::string name, const TypeInfo* base) : name_(std::move(name)), base_(base) {}

// Compares addresses, not names, so two types registered under one name stay distinct here.
bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base_)
        if (t == &other) return true;
    return false;
}

// A field declared in a derived type hides a base field of the same name, because the search stops
// at the first match.
const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const auto& f : t->fields_)
            if (f->name() == name) return f.get();
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view name) const {
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const auto& o : t->operations_)
            if (o->name() == name) return o.get();
    return nullptr;
}

// The chain is collected from this type up to its root and then read backwards: for C deriving
// from B deriving from A, the fields come out as A, B, C. A name used at two levels appears twice.
std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base_) chain.push_back(t);
    std::vector<const FieldInfo*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& f : (*it)->fields_) out.push_back(f.get());
    return out;
}

// Runs the opposite way to AllFields: the operations of this type come before those of its bases.
std::vector<const OperationInfo*> TypeInfo::AllOperations() const {
    std::vector<const OperationInfo*> out;
    for (const TypeInfo* t = this; t; t = t->base_)
        for (const auto& o : t->operations_) out.push_back(o.get());
    return out;
}

namespace {
struct Registry {
    std::vector<std::unique_ptr<TypeInfo>> owned;
    std::vector<const TypeInfo*> ordered;
    std::map<std::string, const TypeInfo*, std::less<>> byName;
};
// The static is built on the first call, so Add works even when it runs during static
// initialisation of another source file.
Registry& Reg() {
    static Registry r;
    return r;
}
}  // namespace

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto& r = Reg();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    return Reg().ordered;
}

const TypeInfo& TypeRegistry::Add(std::unique_ptr<TypeInfo> info) {
    auto& r = Reg();
    // Taken before the move below, which leaves info null.
    TypeInfo& ref = *info;
    r.owned.push_back(std::move(info));
    auto [it, inserted] = r.byName.emplace(ref.name(), &ref);
    if (!inserted) {
        // A duplicate stays in owned, so the returned reference remains valid, but neither Find
        // nor All will report it.
        Log::Error("TypeRegistry::Add(): two types named '" + ref.name() +
                   "'; scene files use the first one registered");
    } else {
        r.ordered.push_back(&ref);
    }
    return ref;
}

namespace detail {

const TypeInfo& FinishType(std::unique_ptr<TypeInfo> info, const TypeInfo* base) {
    // Copies the base's value at this moment, so the base must be finished first. With a base at
    // -100 and nothing set here, this type gets -100 too.
    if (!info->executionOrderSet_ && base) info->executionOrder_ = base->executionOrder();
    return TypeRegistry::Add(std::move(info));
}

std::string StripNamespace(const char* qualified) {
    std::string s(qualified);
    // Keeps what follows the last separator: "engine::ui::Button" becomes "Button", and a name
    // without "::" is returned whole.
    auto pos = s.rfind("::");
    return pos == std::string::npos ? s : s.substr(pos + 2);
}

}  // namespace detail

bool GetFieldValue(const Object& obj, std::string_view field, Value& out) {
    const FieldInfo* f = obj.Type().FindField(field);
    return f && f->Get(obj, out);
}

bool SetFieldValue(Object& obj, std::string_view field, const Value& value) {
    const FieldInfo* f = obj.Type().FindField(field);
    return f && f->Set(obj, value);
}

bool InvokeOperation(Object& obj, std::string_view operation, const Value& argument) {
    const OperationInfo* op = obj.Type().FindOperation(operation);
    return op && op->Invoke(obj, argument);
}

bool HasOperation(const Object& obj, std::string_view operation) {
    return obj.Type().FindOperation(operation) != nullptr;
}

bool CopyFields(const Object& from, Object& to) {
    // The target may be the more derived object: each field of the source type then exists in it,
    // and fields it adds keep their values.
    if (!to.Type().IsA(from.Type())) return false;
    for (const FieldInfo* f : from.Type().AllFields()) f->Copy(from, to);
    return true;
}

}  // namespace engine
