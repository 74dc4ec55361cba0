// The push payload format: a small JSON object, checked member by member.
#include "platform/push/message.h"

#include <nlohmann/json.hpp>

namespace platform::push {

namespace {

// Reads one optional text member. An absent or null member succeeds and leaves `out` as it was;
// any other non-text value fails, and `where` is put before the key so the error reads, for
// example, "notification.title must be text".
bool OptionalText(const nlohmann::ordered_json& obj, const char* key,
                  std::optional<std::string>& out, std::string& error, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return true;
    if (!it->is_string()) {
        error = where + key + " must be text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

}  // namespace

std::optional<Message> ParseMessage(const std::string& json, std::string& error) {
    // Checked before parsing, so oversized text never reaches the parser; exactly 4096 bytes still
    // passes.
    if (json.size() > kMaxPayloadBytes) {
        error = "payload over " + std::to_string(kMaxPayloadBytes) + " bytes";
        return std::nullopt;
    }
    // The last argument turns exceptions off: bad JSON comes back as a discarded value, tested
    // next.
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(json, nullptr, false);
    if (doc.is_discarded()) {
        error = "malformed JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        error = "payload must be a JSON object";
        return std::nullopt;
    }
    Message m;
    std::optional<std::string> id;
    if (!OptionalText(doc, "id", id, error, "")) return std::nullopt;
    // From here on an absent, null or empty id is the same thing, and SerializeMessage leaves it
    // out.
    m.messageId = id.value_or("");
    if (auto n = doc.find("notification"); n != doc.end() && !n->is_null()) {
        if (!n->is_object()) {
            error = "notification must be an object";
            return std::nullopt;
        }
        Notification note;
        if (!OptionalText(*n, "title", note.title, error, "notification.")) return std::nullopt;
        if (!OptionalText(*n, "body", note.body, error, "notification.")) return std::nullopt;
        // An empty object still sets the notification, with neither title nor body, so it stays
        // distinct from an absent one.
        m.notification = std::move(note);
    }
    if (auto d = doc.find("data"); d != doc.end() && !d->is_null()) {
        if (!d->is_object()) {
            error = "data must be an object of text values";
            return std::nullopt;
        }
        // ordered_json iterates in insertion order, which keeps the pairs as the sender ordered
        // them.
        for (auto it = d->begin(); it != d->end(); ++it) {
            if (!it.value().is_string()) {
                error = "data value of \"" + it.key() + "\" must be text";
                return std::nullopt;
            }
            m.data.emplace_back(it.key(), it.value().get<std::string>());
        }
    }
    return m;
}

std::string SerializeMessage(const Message& message) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    if (!message.messageId.empty()) doc["id"] = message.messageId;
    if (message.notification) {
        nlohmann::ordered_json n = nlohmann::ordered_json::object();
        if (message.notification->title) n["title"] = *message.notification->title;
        if (message.notification->body) n["body"] = *message.notification->body;
        doc["notification"] = std::move(n);
    }
    if (!message.data.empty()) {
        nlohmann::ordered_json d = nlohmann::ordered_json::object();
        // A key repeated in the pairs ends as one member, at its first position with its last
        // value.
        for (const auto& [k, v] : message.data) d[k] = v;
        doc["data"] = std::move(d);
    }
    // An indent of -1 gives compact text on one line. With `replace`, invalid UTF-8 becomes the
    // replacement character; the default handler would throw.
    return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace platform::push
