#include "tests/korvel/app/probe_page.h"

#include "engine/core/type_builder.h"

namespace korvel::test {

KORVEL_REGISTER(ProbePage) {}

}  // namespace korvel::test
