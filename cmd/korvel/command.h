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
