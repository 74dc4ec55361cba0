// The korvel executable: the app and its content and diagnostic sub-commands.
#include <algorithm>
#include <exception>
#include <iostream>

#include "cmd/korvel/command.h"
#include "cmd/korvel/modules.h"

namespace korvel::cli {
std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
}
}  // namespace korvel::cli

int main(int argc, char** argv) {
    using namespace korvel::cli;
    InstallModules();
    CLI::App app{"korvel: the wine-label AR companion app and its tools"};
    app.require_subcommand(1);
    int exitCode = kExitOk;
    auto& commands = Commands();
    std::sort(commands.begin(), commands.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    for (auto& command : commands) command.setup(app, exitCode);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? kExitOk : kExitBadInput;
    } catch (const std::exception& e) {
        std::cerr << "korvel: " << e.what() << "\n";
        return kExitFailure;
    }
    return exitCode;
}
