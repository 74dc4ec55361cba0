#pragma once
// The debug log broadcast's deployment settings: "logBroadcast.enabled" ("true" switches the
// run-wide broadcast on; off by default), "logBroadcast.address" (a dotted IPv4 destination,
// 255.255.255.255 by default) and "logBroadcast.port" (1 to 65535, 9999 by default).
#include <optional>
#include <span>
#include <string>

#include "platform/deploy/deployment.h"

namespace korvel {

struct LogBroadcastSettings {
    bool enabled = false;
    std::string address = "255.255.255.255";
    int port = 9999;

    // The keys of the deployment file, for the loader.
    static std::span<const platform::deploy::Key> Keys();
    // The settings `deployment` holds (defaults for what it lacks); nothing, with `error` naming
    // the key at fault, when a value is not what it must be.
    static std::optional<LogBroadcastSettings> From(const platform::deploy::Deployment& deployment,
                                                    std::string& error);
    // The settings of the deployment in force (the defaults when they are unusable).
    static LogBroadcastSettings Current();
};

}  // namespace korvel
