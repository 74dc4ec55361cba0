/*
 * Registers the collider component and its offset as a field.
 */
#include "korvel/ui/collider_2d.h"

#include "engine/core/type_builder.h"

namespace korvel {

KORVEL_REGISTER(Collider2D) {
    KORVEL_FIELD(offset);
}

}  // namespace korvel
