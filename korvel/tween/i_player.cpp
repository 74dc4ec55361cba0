/*
 * Registers the abstract player type, with no fields or operations.
 */
#include "korvel/tween/i_player.h"

#include "engine/core/type_builder.h"

namespace korvel {

KORVEL_REGISTER(IPlayer) {}

}  // namespace korvel
