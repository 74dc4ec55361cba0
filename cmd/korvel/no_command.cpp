// `korvel` alone, and `korvel help [COMMAND]`.
#include <iostream>

#include "cmd/korvel/command.h"

namespace korvel::cli {

// `korvel` without a sub-command. The app's shipped scene does not exist yet, so this prints
// the help. Once it exists, this is the one place to change: run that scene in a window here
// (RunScene from run_cmd.h with the shipped scene's path).
int RunWithoutCommand(CLI::App& root) {
    std::cout << root.help();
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
