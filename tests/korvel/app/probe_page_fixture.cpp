/*
 * Registers the probe page type, with an empty registration body.
 */
#include "engine/core/type_builder.h"
#include "tests/korvel/app/probe_page.h"

namespace korvel::test {

KORVEL_REGISTER(ProbePage) {}

}  // namespace korvel::test
