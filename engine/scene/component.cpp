/*
 * Forwards a component's questions to the object it is attached to, so object_ must be set before
 * transform() or name() is called.
 */
#include "engine/scene/component.h"

#include "engine/core/type_builder.h"
#include "engine/scene/scene_object.h"

namespace engine {

KORVEL_REGISTER(Component) {}

Transform& Component::transform() const {
    return object_->transform();
}

const std::string& Component::name() const {
    return object_->name();
}

void Component::Destroy() {
    // Qualified, because the unqualified name would find this member instead of the free function.
    engine::Destroy(this);
}

}  // namespace engine
