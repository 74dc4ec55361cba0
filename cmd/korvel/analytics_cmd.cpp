// `korvel analytics dump [--data-dir D]`: prints the queued analytics events, one JSON line each,
// oldest first, then a summary line on stderr.
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "cmd/korvel/command.h"
#include "engine/core/log.h"
#include "engine/io/folders.h"
#include "platform/analytics/analytics.h"

namespace {

// Reads the queue through the analytics client itself, with its sender switched off, and writes
// the events to stdout while messages and the summary go to stderr, so stdout can be piped as pure
// JSON lines. A folder override must be applied before the location is looked up. A missing folder
// counts as bad input if the user named it, and as a plain failure otherwise.
int Dump(const std::string& dataDir) {
    if (!dataDir.empty()) engine::Folders::SetPersistentDataPath(dataDir);
    // Only a folder the app has written is read: a dump never creates one.
    const auto folder = engine::Folders::PersistentDataLocation();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        std::cerr << "korvel analytics dump: no data folder at " << folder.string()
                  << (dataDir.empty() ? " (the app has not run as this user)" : "") << "\n";
        return dataDir.empty() ? korvel::cli::kExitFailure : korvel::cli::kExitBadInput;
    }
    platform::analytics::Config config;
    config.dataFolder = engine::Folders::PersistentDataPath();
    config.startSender = false;
    platform::analytics::Client client(config);
    if (!client.ok()) return korvel::cli::kExitFailure;
    const auto events = client.Pending();
    for (const auto& e : events) {
        nlohmann::ordered_json line = {{"seq", e.seq}, {"event", e.name}};
        // An event without properties gets no such key at all, which keeps it distinct from one
        // with an empty set.
        if (e.properties) {
            nlohmann::ordered_json props = nlohmann::ordered_json::object();
            for (const auto& [k, v] : *e.properties) props[k] = v;
            line["properties"] = props;
        }
        line["distinct_id"] = e.distinctId;
        line["time"] = e.timeMs;
        // Invalid UTF-8 in an event is replaced rather than raising an exception, so one bad
        // string can't stop the dump.
        std::cout << line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << "\n";
    }
    std::cerr << events.size() << " queued, " << client.DroppedCount() << " dropped\n";
    return korvel::cli::kExitOk;
}

korvel::cli::Registrar registrar{
    "analytics", [](CLI::App& root, int& exitCode) {
        auto* analytics = root.add_subcommand("analytics", "The analytics queue");
        analytics->require_subcommand(1);
        auto* dump = analytics->add_subcommand("dump", "Print the queued events");
        // Parsing happens after this lambda has returned, and the option writes into the string by
        // reference. The callback's copy of the shared pointer keeps that string alive until then.
        auto dataDir = std::make_shared<std::string>();
        dump->add_option("--data-dir", *dataDir, "The app's persistent data folder");
        dump->callback([dataDir, &exitCode] { exitCode = Dump(*dataDir); });
    }};

}  // namespace
