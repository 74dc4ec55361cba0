#pragma once
// Sends one message to a running app's push endpoint on 127.0.0.1 (`korvel push send`).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/push/message.h"

namespace platform::push {

struct SendResult {
    bool delivered = false;  // the endpoint answered 200
    int status = 0;          // HTTP status, 0 when no answer came
    std::string error;       // what went wrong, for the user
};

// Posts `payload` (message JSON) with `token` to 127.0.0.1:`port`.
SendResult SendPayload(std::uint16_t port, const std::string& token, const std::string& payload);
// Reads the token (and, when `port` is empty, the port) from a data folder, then posts.
SendResult SendToDataFolder(const std::filesystem::path& dataFolder,
                            std::optional<std::uint16_t> port, const Message& message);

}  // namespace platform::push
