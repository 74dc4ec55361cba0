/*
 * Posts a push message to the endpoint on the loopback address and turns the outcome into text for
 * the user. SendToDataFolder gathers the token and, if none was given, the port from the data
 * folder's files, serializes the message and hands all three to SendPayload. It then replaces the
 * general error with a more precise one in two cases: no answer on a port taken from the file, and
 * a refused token.
 */
#include "platform/push/sender.h"

#include <httplib.h>

#include <fstream>
#include <sstream>

#include "platform/push/client.h"

namespace platform::push {

namespace {

// Gives the first line without trailing spaces or carriage returns. A missing file and a blank
// first line both return false, so callers treat them alike.
bool ReadFirstLine(const std::filesystem::path& path, std::string& out) {
    std::ifstream in(path);
    if (!in) return false;
    std::getline(in, out);
    while (!out.empty() && (out.back() == '\r' || out.back() == ' ')) out.pop_back();
    return !out.empty();
}

}  // namespace

namespace {

std::string NoEndpointFor(const std::filesystem::path& dataFolder) {
    return "no push endpoint is running for the data folder " + dataFolder.string() +
           " (it runs while an app that takes push messages runs there)";
}

}  // namespace

SendResult SendPayload(std::uint16_t port, const std::string& token, const std::string& payload) {
    SendResult result;
    httplib::Client client("127.0.0.1", port);
    // Two seconds to connect and five to read keep the caller from hanging on a silent port.
    client.set_connection_timeout(2, 0);
    client.set_read_timeout(5, 0);
    client.set_tcp_nodelay(true);
    httplib::Headers headers{{kTokenHeader, token}};
    auto res = client.Post(kMessagePath, headers, payload, "application/json");
    // No HTTP response at all: status stays 0, which SendToDataFolder relies on to tell this from
    // a refusal.
    if (!res) {
        result.error = "no answer from 127.0.0.1:" + std::to_string(port) + " (" +
                       httplib::to_string(res.error()) + "); is the app running?";
        return result;
    }
    result.status = res->status;
    result.delivered = res->status == 200;
    if (!result.delivered)
        result.error = "refused (" + std::to_string(res->status) + "): " + res->body;
    return result;
}

SendResult SendToDataFolder(const std::filesystem::path& dataFolder,
                            std::optional<std::uint16_t> port, const Message& message) {
    SendResult result;
    // A running endpoint has both files; the port file goes when it stops.
    std::string token;
    // Noted now because `port` is filled in below and would no longer show where it came from.
    const bool fromPortFile = !port;
    if (!ReadFirstLine(dataFolder / kTokenFileName, token)) {
        result.error = NoEndpointFor(dataFolder);
        return result;
    }
    if (!port) {
        std::string text;
        // An int rather than a 16-bit type, so that 70000 is read whole and rejected by the range
        // test instead of failing to fit.
        int value = 0;
        if (!ReadFirstLine(dataFolder / kPortFileName, text)) {
            result.error = NoEndpointFor(dataFolder);
            return result;
        }
        if (!(std::istringstream(text) >> value) || value <= 0 || value > 65535) {
            result.error =
                "the push port file in " + dataFolder.string() + " holds no port; pass --port";
            return result;
        }
        port = static_cast<std::uint16_t>(value);
    }
    result = SendPayload(*port, token, SerializeMessage(message));
    // An app that ended without stopping its endpoint leaves its port file behind.
    if (fromPortFile && result.status == 0)
        result.error =
            NoEndpointFor(dataFolder) + ": nothing answers on 127.0.0.1:" + std::to_string(*port);
    else if (result.status == 401)
        result.error = "the endpoint on 127.0.0.1:" + std::to_string(*port) +
                       " refused the token of " + dataFolder.string() +
                       " (it belongs to another data folder)";
    return result;
}

}  // namespace platform::push
