/*
 * Registers the blocker type, with no fields for scenes to set.
 */
#include "korvel/ui/ui_blocker.h"

#include "engine/core/type_builder.h"

namespace korvel {

KORVEL_REGISTER(UIBlocker) {}

}  // namespace korvel
