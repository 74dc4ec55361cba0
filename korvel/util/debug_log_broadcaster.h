#pragma once
// DebugLogBroadcaster: while enabled, sends every log message as one UDP datagram so that a
// developer's machine on the same network can watch the log of a phone without a cable. The
// destination address is the deployment's (255.255.255.255 by default); the port is
// `broadcastPort`, the deployment's (9999 by default) unless the scene sets it. It sends the
// whole log to the local network: no shipped scene carries it switched on, and the deployment
// switches the run-wide broadcast on only when asked to (see LogDatagramSender).
#include <string>

#include "engine/core/log.h"
#include "engine/scene/behaviour.h"
#include "korvel/util/log_datagram_sender.h"

namespace korvel {

class DebugLogBroadcaster : public engine::Behaviour {
    KORVEL_TYPE(DebugLogBroadcaster, engine::Behaviour);

  public:
    DebugLogBroadcaster();

    int broadcastPort;  // scene setting: destination UDP port

    // The log's notification: sends one message as a datagram.
    void HandlelogMessageReceived(const std::string& condition, const std::string& stackTrace,
                                  engine::LogType type);
    // True while a socket is open (enabled and the destination was usable).
    bool IsSending() const { return client.IsOpen(); }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    LogDatagramSender client;
};

}  // namespace korvel
