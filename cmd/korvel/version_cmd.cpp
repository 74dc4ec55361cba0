// `korvel version`: prints the build's version.
#include <iostream>

#include "cmd/korvel/command.h"

namespace {
korvel::cli::Registrar registrar{
    "version", [](CLI::App& root, int&) {
        auto* sub = root.add_subcommand("version", "Print the version");
        sub->callback([] { std::cout << korvel::cli::kVersionText << "\n"; });
    }};
}  // namespace
