// `korvel video probe FILE`: prints a media file's duration, picture size, frame rate and streams.
#include <iostream>
#include <memory>
#include <string>

#include "cmd/korvel/command.h"
#include "platform/video/media_info.h"

namespace {

// The description goes to standard output and the reason for a refusal to standard error, so piped
// output holds only media information.
int Probe(const std::string& file) {
    platform::video::MediaInfo info;
    std::string reason;
    if (!platform::video::ProbeMedia(file, info, reason)) {
        std::cerr << "korvel video probe: cannot read \"" << file << "\": " << reason << "\n";
        return korvel::cli::kExitBadInput;
    }
    std::cout << platform::video::FormatMediaInfo(info);
    return korvel::cli::kExitOk;
}

korvel::cli::Registrar registrar{
    "video", [](CLI::App& root, int& exitCode) {
        auto* video = root.add_subcommand("video", "Video tools");
        // A bare `korvel video` is refused by the parser, as exactly one subcommand is needed.
        video->require_subcommand(1);
        auto* probe =
            video->add_subcommand("probe", "Print a media file's duration, size, rate, streams");
        // Shared with the callback because parsing fills it after this lambda has returned.
        auto file = std::make_shared<std::string>();
        probe->add_option("FILE", *file, "The media file")->required();
        probe->callback([file, &exitCode] { exitCode = Probe(*file); });
    }};

}  // namespace
