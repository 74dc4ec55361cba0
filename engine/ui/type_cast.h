#pragma once
// Cast by registered type: a pointer comparison walk up the registered bases instead of a
// dynamic_cast, for the per-frame walks over every component of a canvas.
#include "engine/core/type_registry.h"

namespace engine {

template <class T>
T* As(Object* o) {
    return o && o->Type().IsA(T::StaticType()) ? static_cast<T*>(o) : nullptr;
}
template <class T>
const T* As(const Object* o) {
    return o && o->Type().IsA(T::StaticType()) ? static_cast<const T*>(o) : nullptr;
}

}  // namespace engine
