#include "korvel/util/debug_log_broadcaster.h"

#include "engine/core/type_builder.h"
#include "platform/deploy/deployment.h"

namespace korvel {

KORVEL_REGISTER(DebugLogBroadcaster) {
    KORVEL_FIELD(broadcastPort);
}

DebugLogBroadcaster::DebugLogBroadcaster()
    : broadcastPort(platform::deploy::Current().logBroadcastPort) {}

void DebugLogBroadcaster::OnEnable() {
    client.Open(platform::deploy::Current().logBroadcastAddress, broadcastPort);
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
