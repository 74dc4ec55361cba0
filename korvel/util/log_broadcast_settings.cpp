/*
 * Turns the deployment's text values into typed broadcast settings. Parsing starts from the
 * struct's defaults, overwrites what the deployment holds and stops at the first bad value, so a
 * caller gets a complete set or nothing.
 */
#include "korvel/util/log_broadcast_settings.h"

#include <arpa/inet.h>

namespace korvel {

namespace {
using platform::deploy::Key;
using platform::deploy::Kind;
const Key kKeys[] = {
    {"logBroadcast", "enabled", Kind::Text, true},
    {"logBroadcast", "address", Kind::Text, true},
    {"logBroadcast", "port", Kind::Port, true},
};
}  // namespace

std::span<const Key> LogBroadcastSettings::Keys() {
    return kKeys;
}

std::optional<LogBroadcastSettings> LogBroadcastSettings::From(
    const platform::deploy::Deployment& deployment, std::string& error) {
    LogBroadcastSettings s;
    const std::string enabled = deployment.Get("logBroadcast.enabled");
    // The match is exact: "True" or "1" is an error, while an empty value leaves the broadcast
    // off.
    if (enabled == "true") {
        s.enabled = true;
    } else if (!enabled.empty() && enabled != "false") {
        error = "logBroadcast.enabled: expected \"true\" or \"false\"";
        return std::nullopt;
    }
    if (deployment.Has("logBroadcast.address")) {
        s.address = deployment.Get("logBroadcast.address");
        in_addr parsed{};
        // inet_pton takes just the four-part decimal form, so a host name or "10.1" is refused.
        if (inet_pton(AF_INET, s.address.c_str(), &parsed) != 1) {
            error = "logBroadcast.address: expected a dotted IPv4 address";
            return std::nullopt;
        }
    }
    if (deployment.Has("logBroadcast.port")) {
        s.port = std::stoi(deployment.Get("logBroadcast.port"));
        if (s.port < 1) {
            error = "logBroadcast.port: expected an integer from 1 to 65535";
            return std::nullopt;
        }
    }
    return s;
}

LogBroadcastSettings LogBroadcastSettings::Current() {
    std::string error;
    // The error text is dropped here and the fallback is whole: with enabled "true" and port "0",
    // the result is disabled on port 9999.
    return From(platform::deploy::Current(), error).value_or(LogBroadcastSettings{});
}

}  // namespace korvel
