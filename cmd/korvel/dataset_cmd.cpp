// `korvel dataset build MANIFEST` compiles a tracking data set (progress per target) and
// `korvel dataset new DIR --target NAME=IMAGE[:WIDTH[:RADIUS]]...` writes a manifest for any
// images (RADIUS: the label is wrapped on a bottle of that radius) and builds it. A target image
// with too few features is refused with its name and rating.
#include <filesystem>
#include <iostream>

#include "cmd/korvel/command.h"
#include "tools/dataset/compiler.h"

namespace {

void PrintProgress(int done, int total, const tools::dataset::TargetRating& r) {
    std::cout << "[" << done << "/" << total << "] " << r.name << ": " << r.features
              << " features, rating " << r.stars << "/5" << (r.accepted ? "" : " (refused)")
              << std::endl;
}

int Report(const tools::dataset::BuildResult& result) {
    if (!result.ok) {
        std::cerr << "korvel dataset: " << result.error << "\n";
        return korvel::cli::kExitBadInput;
    }
    std::cout << "wrote " << result.featurePath << "\n";
    return korvel::cli::kExitOk;
}

korvel::cli::Registrar registrar{
    "dataset", [](CLI::App& root, int& exitCode) {
        auto* dataset = root.add_subcommand("dataset", "Build tracking data sets");
        dataset->require_subcommand(1);

        auto* build =
            dataset->add_subcommand("build", "Compile a data set's manifest into its feature file");
        auto manifest = std::make_shared<std::string>();
        build
            ->add_option("manifest", *manifest,
                         "The manifest (dataset.json) or the data set's folder")
            ->required();
        build->callback([manifest, &exitCode] {
            // A folder stands for the manifest inside it, as `korvel track --dataset` reads it.
            std::error_code ec;
            std::string path = *manifest;
            if (std::filesystem::is_directory(path, ec))
                path = (std::filesystem::path(path) / platform::ar::kManifestFileName).string();
            exitCode = Report(tools::dataset::Build(path, PrintProgress));
        });

        auto* create =
            dataset->add_subcommand("new", "Write a manifest for images into DIR and build it");
        auto dir = std::make_shared<std::string>();
        auto targets = std::make_shared<std::vector<std::string>>();
        create->add_option("dir", *dir, "Folder of the new data set (its name is the folder's)")
            ->required();
        create
            ->add_option("--target", *targets,
                         "A target as NAME=IMAGE[:WIDTH[:RADIUS]] (scene units; width default "
                         "0.1; RADIUS: the label is wrapped on a bottle of that radius)")
            ->required();
        auto force = std::make_shared<bool>(false);
        create->add_flag("--force", *force, "Replace the data set DIR already holds");
        create->callback([dir, targets, force, &exitCode] {
            std::vector<tools::dataset::NewTarget> parsed;
            for (const auto& text : *targets) {
                tools::dataset::NewTarget t;
                std::string error;
                if (!tools::dataset::ParseNewTarget(text, t, error)) {
                    std::cerr << "korvel dataset new: " << error << "\n";
                    exitCode = korvel::cli::kExitBadInput;
                    return;
                }
                parsed.push_back(t);
            }
            exitCode = Report(tools::dataset::NewDataSet(*dir, parsed, PrintProgress, *force));
        });
    }};

}  // namespace
