// `korvel` alone, and `korvel help [COMMAND]`.
#include <iostream>

#include "cmd/korvel/app_cmd.h"
#include "cmd/korvel/command.h"

namespace korvel::cli {

// `korvel` without a sub-command opens the app in a window on the shipped scene. Where it cannot
// (no shipped scene in the content folder, or no display) it prints the help, saying why.
int RunWithoutCommand(CLI::App& root) {
    if (ShippedSceneExists() && HasDisplay()) return RunRootApp();
    std::cout << root.help();
    if (ShippedSceneExists())
        std::cout << "\n(korvel alone opens the app in a window; there is no display here)\n";
    return kExitOk;
}

namespace {

Registrar registrar{
    "help", [](CLI::App& root, int& exitCode) {
        auto* sub = root.add_subcommand("help", "Print this help, or the help of one command");
        auto topic = std::make_shared<std::vector<std::string>>();
        sub->add_option("COMMAND", *topic, "The command (and sub-command) to describe");
        sub->callback([&root, topic, &exitCode] {
            CLI::App* app = &root;
            std::string usage = "korvel";
            for (const std::string& name : *topic) {
                CLI::App* next = FindSubcommand(*app, name);
                if (!next) {
                    std::cerr << "korvel help: unknown command \"" << name << "\"\n";
                    exitCode = kExitBadInput;
                    return;
                }
                app = next;
                usage += " " + name;
            }
            // The formatter directly: App::help() would describe this help command itself.
            std::cout << app->get_formatter()->make_help(app, usage, CLI::AppFormatMode::Normal);
            exitCode = kExitOk;
        });
    }};

}  // namespace
}  // namespace korvel::cli
