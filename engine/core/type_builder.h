#pragma once
// The builder behind KORVEL_REGISTER: turns member pointers, getter/setter pairs and member
// functions into registered fields and operations. Include it in the .cpp that registers a type.
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/field_traits.h"
#include "engine/core/type_registry.h"

namespace engine {

namespace detail {

template <class C, class T, class Access>
class TypedField final : public FieldInfo {
  public:
    using Traits = FieldTraits<T>;
    TypedField(std::string name, Access access)
        : FieldInfo(std::move(name), Traits::kKind), access_(std::move(access)) {}

    std::string typeName() const override { return Traits::TypeName(); }

    bool Get(const Object& o, Value& out) const override {
        return Traits::ToValue(access_.Get(Of(o)), out);
    }
    bool Set(Object& o, const Value& v) const override {
        T tmp = access_.Get(Of(o));
        if (!Traits::FromValue(tmp, v)) return false;
        access_.Set(Of(o), std::move(tmp));
        return true;
    }
    void Copy(const Object& from, Object& to) const override {
        access_.Set(Of(to), T(access_.Get(Of(from))));
    }
    bool Read(Object& o, const nlohmann::json& j, FieldReader& r) const override {
        if constexpr (Access::kDirect) {
            return Traits::Read(access_.Ref(Of(o)), j, r);
        } else {
            // Properties hold no references (see TypeBuilder::Property), so a temporary is safe.
            T tmp = access_.Get(Of(o));
            if (!Traits::Read(tmp, j, r)) return false;
            access_.Set(Of(o), std::move(tmp));
            return true;
        }
    }
    void Write(const Object& o, nlohmann::json& j, const FieldWriter& w) const override {
        Traits::Write(access_.Get(Of(o)), j, w);
    }
    void Remap(Object& o, const ObjectRemap& m) const override {
        if constexpr (Traits::kHasReferences) {
            T tmp = access_.Get(Of(o));
            Traits::Remap(tmp, m);
            access_.Set(Of(o), std::move(tmp));
        }
    }
    bool HasReferences() const override { return Traits::kHasReferences; }

  private:
    static C& Of(Object& o) { return static_cast<C&>(o); }
    static const C& Of(const Object& o) { return static_cast<const C&>(o); }
    Access access_;
};

template <class C, class T, class B>
struct MemberAccess {
    static constexpr bool kDirect = true;
    T B::*member;
    const T& Get(const C& c) const { return c.*member; }
    void Set(C& c, T&& v) const { c.*member = std::move(v); }
    T& Ref(C& c) const { return c.*member; }
};

template <class C, class T, class G, class S>
struct PropertyAccess {
    static constexpr bool kDirect = false;
    G getter;
    S setter;
    T Get(const C& c) const { return std::invoke(getter, c); }
    void Set(C& c, T&& v) const { std::invoke(setter, c, std::move(v)); }
};

template <class C, class F, class A>
class TypedOperation final : public OperationInfo {
  public:
    using Arg = std::decay_t<A>;
    TypedOperation(std::string name, F fn)
        : OperationInfo(std::move(name), std::is_void_v<A> ? ValueKind::None : ArgKind()),
          fn_(fn) {}

    bool Invoke(Object& o, const Value& v) const override {
        C& c = static_cast<C&>(o);
        if constexpr (std::is_void_v<A>) {
            std::invoke(fn_, c);
            return true;
        } else {
            auto a = ArgConvert<Arg>::From(v);
            if (!a) return false;
            std::invoke(fn_, c, std::move(*a));
            return true;
        }
    }
    bool Accepts(const Value& v) const override {
        if constexpr (std::is_void_v<A>) {
            return true;  // an argument given to an operation without one is ignored
        } else {
            return ArgConvert<Arg>::From(v).has_value();
        }
    }

  private:
    static constexpr ValueKind ArgKind() {
        if constexpr (std::is_void_v<A>)
            return ValueKind::None;
        else
            return ArgConvert<Arg>::kKind;
    }
    F fn_;
};

template <class F>
struct MemberFnTraits;
template <class R, class B, class... A>
struct MemberFnTraits<R (B::*)(A...)> {
    using Class = B;
    static constexpr std::size_t kArity = sizeof...(A);
    using First = std::tuple_element_t<0, std::tuple<A..., void>>;
};
template <class R, class B, class... A>
struct MemberFnTraits<R (B::*)(A...) const> {
    using Class = B;
    static constexpr std::size_t kArity = sizeof...(A);
    using First = std::tuple_element_t<0, std::tuple<A..., void>>;
};

// Registers the described type; see KORVEL_REGISTER.
const TypeInfo& FinishType(std::unique_ptr<TypeInfo> info, const TypeInfo* base);
std::string StripNamespace(const char* qualified);

}  // namespace detail

// Collects the description of type C (used inside KORVEL_REGISTER bodies as `type`).
template <class C>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // A public setting held in a member (of C or of a base of C).
    template <class T, class B>
    TypeBuilder& Field(std::string name, T B::*member) {
        static_assert(std::is_base_of_v<B, C>, "member of an unrelated class");
        using Access = detail::MemberAccess<C, T, B>;
        info_.fields_.push_back(
            std::make_unique<detail::TypedField<C, T, Access>>(std::move(name), Access{member}));
        return *this;
    }
    // A setting read and written through a getter and a setter (e.g. one that marks state dirty).
    template <class G, class S>
    TypeBuilder& Property(std::string name, G getter, S setter) {
        using T = std::decay_t<std::invoke_result_t<G, const C&>>;
        static_assert(!FieldTraits<T>::kHasReferences,
                      "references resolve after reading: register them with Field");
        using Access = detail::PropertyAccess<C, T, G, S>;
        info_.fields_.push_back(std::make_unique<detail::TypedField<C, T, Access>>(
            std::move(name), Access{getter, setter}));
        return *this;
    }
    // A member function with no or one argument, callable by name; its result is ignored.
    template <class F>
    TypeBuilder& Operation(std::string name, F fn) {
        using Tr = detail::MemberFnTraits<F>;
        static_assert(Tr::kArity <= 1, "operations take at most one argument");
        static_assert(std::is_base_of_v<typename Tr::Class, C>, "member of an unrelated class");
        info_.operations_.push_back(
            std::make_unique<detail::TypedOperation<C, F, typename Tr::First>>(std::move(name),
                                                                               fn));
        return *this;
    }
    // Order of Start/Update/FixedUpdate/LateUpdate against other types (ascending; default 0,
    // or the base type's order).
    TypeBuilder& ExecutionOrder(int order) {
        info_.executionOrder_ = order;
        info_.executionOrderSet_ = true;
        return *this;
    }

  private:
    TypeInfo& info_;
};

namespace detail {
template <class C>
const TypeInfo& DefineType(const char* qualifiedName) {
    const TypeInfo* base = nullptr;
    if constexpr (!std::is_same_v<typename C::Super, Object>) base = &C::Super::StaticType();
    auto info = std::make_unique<TypeInfo>(StripNamespace(qualifiedName), base);
    if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>)
        info->factory_ = []() -> std::unique_ptr<Object> { return std::make_unique<C>(); };
    info->cppType_ = typeid(C);
    TypeBuilder<C> builder(*info);
    C::Describe(builder);
    return FinishType(std::move(info), base);
}
}  // namespace detail

}  // namespace engine

// Defines the type declared with KORVEL_TYPE. Follow it with the description body, which uses
// `type` (a TypeBuilder) and `Self`. The type is registered when its library's module installs it
// with KORVEL_INSTALL(Class) (see engine/core/install.h), or on first use of StaticType().
// Use it at namespace scope, in the class's own namespace (not an anonymous one).
#define KORVEL_REGISTER(Class)                                                               \
    const ::engine::TypeInfo& Class::StaticType() {                                          \
        static const ::engine::TypeInfo& info = ::engine::detail::DefineType<Class>(#Class); \
        return info;                                                                         \
    }                                                                                        \
    void KorvelInstall_##Class();                                                            \
    [[maybe_unused]] void KorvelInstall_##Class() {                                          \
        Class::StaticType();                                                                 \
    }                                                                                        \
    void Class::Describe([[maybe_unused]] ::engine::TypeBuilder<Class>& type)

// A field named like its member.
#define KORVEL_FIELD(member) type.Field(#member, &Self::member)
// An operation named like its member function.
#define KORVEL_OP(fn) type.Operation(#fn, &Self::fn)
