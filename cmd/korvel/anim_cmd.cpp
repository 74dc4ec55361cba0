// `korvel anim check FILE`: validates an animation controller or clip and lists its states,
// transitions and events. Clips a controller names are loaded by resource path from the content
// root; each animated component type and property must exist. Exit 0 when valid, 2 for a
// missing file or refused content.
#include <fstream>
#include <iostream>
#include <sstream>

#include "cmd/korvel/command.h"
#include "engine/anim/asset_report.h"
#include "engine/anim/property_binding.h"

namespace {

int Check(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "korvel anim check: cannot read " << path << "\n";
        return korvel::cli::kExitBadInput;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string listing, error;
    // Every animated component type and property must exist among the executable's types.
    if (!engine::CheckAnimationAsset(text.str(), path, listing, error, engine::CheckBindingNames)) {
        std::cerr << "korvel anim check: " << error << "\n";
        return korvel::cli::kExitBadInput;
    }
    std::cout << listing;
    return korvel::cli::kExitOk;
}

korvel::cli::Registrar registrar{
    "anim", [](CLI::App& root, int& exitCode) {
        auto* anim = root.add_subcommand("anim", "Animation controller and clip tools");
        anim->require_subcommand(1);
        auto* check =
            anim->add_subcommand("check", "Validate a controller or clip and list its content");
        auto file = std::make_shared<std::string>();
        check->add_option("FILE", *file, "Controller or clip JSON file")->required();
        check->callback([file, &exitCode] { exitCode = Check(*file); });
    }};

}  // namespace
