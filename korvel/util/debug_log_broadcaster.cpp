/*
 * Ties a datagram sender to the component's enabled state: enabling opens it, disabling closes it,
 * and messages are passed straight on.
 */
#include "korvel/util/debug_log_broadcaster.h"

#include "engine/core/type_builder.h"
#include "korvel/util/log_broadcast_settings.h"

namespace korvel {

KORVEL_REGISTER(DebugLogBroadcaster) {
    KORVEL_FIELD(broadcastPort);
}

// Only a starting value, which a scene may replace; the address is instead read at each enable.
DebugLogBroadcaster::DebugLogBroadcaster() : broadcastPort(LogBroadcastSettings::Current().port) {}

void DebugLogBroadcaster::OnEnable() {
    client.Open(LogBroadcastSettings::Current().address, broadcastPort);
}

void DebugLogBroadcaster::OnDisable() {
    client.Close();
}

void DebugLogBroadcaster::HandlelogMessageReceived(const std::string& condition,
                                                   const std::string& stackTrace,
                                                   engine::LogType type) {
    client.Send(condition, stackTrace, type);
}

}  // namespace korvel
