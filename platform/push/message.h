#pragma once
// A received push message: its id, an optional notification part and its text data pairs in the
// order the sender gave them.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::push {

struct Notification {
    std::optional<std::string> title;
    std::optional<std::string> body;
};

struct Message {
    std::string messageId;
    std::optional<Notification> notification;
    std::vector<std::pair<std::string, std::string>> data;
};

// Largest accepted message payload in bytes (JSON text as received).
inline constexpr std::size_t kMaxPayloadBytes = 4096;

// Parses a message payload: {"id": "...", "notification": {"title": "...", "body": "..."},
// "data": {"key": "text", ...}}. Every member is optional; data values must be text. Returns
// nullopt and sets `error` for anything else.
std::optional<Message> ParseMessage(const std::string& json, std::string& error);
// The payload text of a message (the inverse of ParseMessage).
std::string SerializeMessage(const Message& message);

}  // namespace platform::push
