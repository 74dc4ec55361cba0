#pragma once
// Sub-command registry of the korvel executable. Each sub-command lives in its own file of this
// folder and registers itself with a static Registrar, so adding one touches no other file.
#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

namespace korvel::cli {

// Exit codes shared by every sub-command.
enum ExitCode : int { kExitOk = 0, kExitFailure = 1, kExitBadInput = 2 };

// What `korvel version` and `korvel --version` print.
inline constexpr const char* kVersionText = "korvel 0.1.0";

// The sub-command of `app` called `name`, or null.
inline CLI::App* FindSubcommand(CLI::App& app, const std::string& name) {
    const auto found = app.get_subcommands([&](CLI::App* sub) { return sub->check_name(name); });
    return found.empty() ? nullptr : found.front();
}

// What `korvel` does when no sub-command is given (see no_command.cpp).
int RunWithoutCommand(CLI::App& root);

// Adds one sub-command to the root app. The sub-command's callback stores its result in `exitCode`.
using CommandSetup = std::function<void(CLI::App& root, int& exitCode)>;

struct Command {
    std::string name;
    CommandSetup setup;
};

// Every registered command, sorted by name when the executable starts.
std::vector<Command>& Commands();

struct Registrar {
    Registrar(std::string name, CommandSetup setup) {
        Commands().push_back({std::move(name), std::move(setup)});
    }
};

}  // namespace korvel::cli
