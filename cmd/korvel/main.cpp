// The korvel executable: the app and its content and diagnostic sub-commands.
#include <algorithm>
#include <exception>
#include <iostream>
#include <string_view>

#include "cmd/korvel/command.h"
#include "cmd/korvel/modules.h"

namespace korvel::cli {
// Turns the command line into one command's run and an exit code. Commands() holds the list in a
// function-local static, so it exists at first use, even from another file's static initializer.
// main installs the modules, lets each command add itself to the CLI11 app, and parsing then runs
// the chosen command's callback.
std::vector<Command>& Commands() {
    static std::vector<Command> commands;
    return commands;
}
}  // namespace korvel::cli

int main(int argc, char** argv) {
    using namespace korvel::cli;
    InstallModules();
    CLI::App app{"korvel: the wine-label AR companion app and its tools"};
    app.require_subcommand(0, 1);
    app.set_version_flag("--version", kVersionText, "Print the version and exit");
    app.footer(
        "korvel help COMMAND (or korvel COMMAND --help) describes one command.\n"
        "Exit codes: 0 done, 2 bad arguments or bad content, 1 failure while running.");
    int exitCode = kExitOk;
    auto& commands = Commands();
    // Sorted by name, since the order of static initialization across files is not fixed.
    std::sort(commands.begin(), commands.end(),
              [](const Command& a, const Command& b) { return a.name < b.name; });
    // The callbacks keep a reference to exitCode and write it during app.parse, so it must outlive
    // the parse.
    for (auto& command : commands) command.setup(app, exitCode);
    // A first word that names no command is refused by name, before CLI11 calls it an extra.
    if (argc > 1 && argv[1][0] != '-' && !FindSubcommand(app, argv[1])) {
        std::cerr << "korvel: unknown command \"" << argv[1]
                  << "\" (korvel help lists the commands)\n";
        return kExitBadInput;
    }
    try {
        app.parse(argc, argv);
        if (app.get_subcommands().empty()) return RunWithoutCommand(app);
    } catch (const CLI::ParseError& e) {
        // --help and --version also arrive here, with code 0; CLI11's other codes all become 2.
        const int code = app.exit(e);
        return code == 0 ? kExitOk : kExitBadInput;
    } catch (const std::exception& e) {
        std::cerr << "korvel: " << e.what() << "\n";
        return kExitFailure;
    }
    return exitCode;
}
