#pragma once
// Base of everything the World owns (scene objects and components): a run-time type and a
// life token that weak handles read, so a handle reads as null once its target is destroyed.
#include <cstdint>
#include <memory>

namespace engine {

class TypeInfo;
class Object;

namespace detail {
// Shared between an object and every weak handle to it; `object` turns null on destruction.
struct Life {
    Object* object = nullptr;
};
}  // namespace detail

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The registered type of this object (see type_registry.h).
    virtual const TypeInfo& Type() const = 0;

    // Token shared with weak handles.
    const std::shared_ptr<detail::Life>& life() const { return life_; }
    // Unique for the process; never reused.
    uint64_t instanceId() const { return instanceId_; }

  protected:
    // Marks the object dead for every handle (called by the owner just before deletion).
    void MarkDestroyed() {
        if (life_) life_->object = nullptr;
    }

  private:
    std::shared_ptr<detail::Life> life_;
    uint64_t instanceId_;
};

// Untyped weak handle to an Object; null once the object is destroyed.
class ObjectRef {
  public:
    ObjectRef() = default;
    ObjectRef(std::nullptr_t) {}
    ObjectRef(const Object* o) : life_(o ? o->life() : nullptr) {}

    Object* get() const { return life_ ? life_->object : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ObjectRef& o) const { return get() == o.get(); }

  private:
    std::shared_ptr<detail::Life> life_;
};

}  // namespace engine
