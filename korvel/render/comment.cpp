/*
 * Registers the note's text as a scene field, nothing more.
 */
#include "korvel/render/comment.h"

#include "engine/core/type_builder.h"

namespace korvel {

KORVEL_REGISTER(Comment) {
    KORVEL_FIELD(notes);
}

}  // namespace korvel
