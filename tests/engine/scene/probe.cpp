/*
 * Provides the shared journal, one static list that lasts until the process ends, and registers
 * the test behaviours' fields and operations under the names that scene files use. The install
 * hook calls each type's StaticType; EarlyProbe takes execution order -10.
 */
#include "probe.h"

#include "engine/core/type_builder.h"
#include "tests/support/modules.h"

namespace engine::test {

std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

KORVEL_REGISTER(Probe) {
    KORVEL_FIELD(tag);
    KORVEL_FIELD(speed);
    KORVEL_FIELD(hits);
    KORVEL_FIELD(target);
    KORVEL_FIELD(peer);
    KORVEL_FIELD(marks);
    KORVEL_FIELD(tint);
    KORVEL_FIELD(clicked);
    KORVEL_FIELD(changed);
    KORVEL_FIELD(logUpdates);
    KORVEL_OP(Hit);
    KORVEL_OP(Ping);
}

KORVEL_REGISTER(EarlyProbe) {
    type.ExecutionOrder(-10);
}

KORVEL_REGISTER(Host) {}
// Scene files of the tests name these types.
KORVEL_TEST_INSTALL([] {
    Probe::StaticType();
    EarlyProbe::StaticType();
    Host::StaticType();
});

}  // namespace engine::test
