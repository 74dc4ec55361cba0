// `korvel push send [--title T] [--body B] [--data KEY=VALUE]... [--id ID]`: sends one push
// message to a running app's loopback endpoint, with the token from its data folder.
#include <iostream>
#include <memory>
#include <optional>

#include "cmd/korvel/command.h"
#include "engine/io/folders.h"
#include "platform/push/sender.h"

namespace {

// Builds one push message from the command line and hands it to the running app's endpoint. The
// registrar at the end binds the options to a shared PushOptions, whose two flags tell an empty
// title or body from one not given. Send then checks everything locally before it contacts the
// app, and its result becomes the exit code.
struct PushOptions {
    std::string title, body, id, dataDir;
    bool hasTitle = false, hasBody = false;
    std::vector<std::string> data;
    int port = 0;
};

int Send(const PushOptions& o) {
    platform::push::Message m;
    m.messageId = o.id;
    // With neither option the message carries data only; --title "" still makes a notification.
    if (o.hasTitle || o.hasBody) {
        platform::push::Notification n;
        if (o.hasTitle) n.title = o.title;
        if (o.hasBody) n.body = o.body;
        m.notification = n;
    }
    for (const std::string& pair : o.data) {
        const auto eq = pair.find('=');
        // Splits at the first =, so url=a=b gives key url and value a=b. An empty value passes, an
        // empty key does not.
        if (eq == std::string::npos || eq == 0) {
            std::cerr << "korvel push send: --data expects KEY=VALUE, got \"" << pair << "\"\n";
            return korvel::cli::kExitBadInput;
        }
        m.data.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    }
    // Measured on the serialized message, so keys and punctuation count towards the limit as well.
    if (platform::push::SerializeMessage(m).size() > platform::push::kMaxPayloadBytes) {
        std::cerr << "korvel push send: message over " << platform::push::kMaxPayloadBytes
                  << " bytes\n";
        return korvel::cli::kExitBadInput;
    }
    // Checked before the cast to 16 bits, where 65536 would become 0. The default 0 passes and
    // leaves the port unset below.
    if (o.port < 0 || o.port > 65535) {
        std::cerr << "korvel push send: --port must be 1..65535\n";
        return korvel::cli::kExitBadInput;
    }
    // Must come before PersistentDataPath() is read for the send.
    if (!o.dataDir.empty()) engine::Folders::SetPersistentDataPath(o.dataDir);
    std::optional<std::uint16_t> port;
    if (o.port > 0) port = static_cast<std::uint16_t>(o.port);
    auto result = platform::push::SendToDataFolder(engine::Folders::PersistentDataPath(), port, m);
    if (!result.delivered) {
        std::cerr << "korvel push send: " << result.error << "\n";
        // A 4xx status means the request was refused, so 404 gives 2; 500 or any other status
        // gives 1.
        return result.status >= 400 && result.status < 500 ? korvel::cli::kExitBadInput
                                                           : korvel::cli::kExitFailure;
    }
    std::cout << "delivered\n";
    return korvel::cli::kExitOk;
}

korvel::cli::Registrar registrar{
    "push", [](CLI::App& root, int& exitCode) {
        auto* push = root.add_subcommand("push", "Push messages to a running app");
        push->require_subcommand(1);
        auto* send = push->add_subcommand("send", "Send one push message to the running app");
        // Shared with the callback, which runs during parsing, after this setup function has
        // returned.
        auto options = std::make_shared<PushOptions>();
        send->add_option("--title", options->title, "Notification title");
        send->add_option("--body", options->body, "Notification body");
        send->add_option("--data", options->data, "A data pair KEY=VALUE (repeatable)");
        send->add_option("--id", options->id, "Message id");
        send->add_option("--port", options->port, "Endpoint port (default: from the data folder)");
        send->add_option("--data-dir", options->dataDir, "The app's persistent data folder");
        send->callback([options, send, &exitCode] {
            options->hasTitle = send->count("--title") > 0;
            options->hasBody = send->count("--body") > 0;
            exitCode = Send(*options);
        });
    }};

}  // namespace
