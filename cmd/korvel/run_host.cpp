// Rendering host options of `korvel run` (see run_host.h).
#include "cmd/korvel/run_host.h"

#include <iostream>

namespace korvel::cli {
namespace {

// CLI11 writes the parsed values straight into these fields, and BackendOptions and StartRunHost
// read them back later, so this is the state the functions here share.
struct HostCli {
    CLI::App* sub = nullptr;
    std::string size;
    std::vector<std::string> screenshots;
    std::string backend;
};

// Built on first use and alive until exit, so the references AddRunHostOptions hands to CLI11 stay
// valid while it parses.
HostCli& Options() {
    static HostCli options;
    return options;
}

}  // namespace

void AddRunHostOptions(CLI::App* sub) {
    HostCli& o = Options();
    o.sub = sub;
    sub->add_option("--size", o.size, "Screen size WIDTHxHEIGHT (default 720x1280, portrait)");
    sub->add_option("--screenshot-at", o.screenshots,
                    "Write the frame at SECONDS of frame time to FILE (PNG); repeatable")
        ->type_name("SECONDS:FILE");
    sub->add_option("--backend", o.backend, "Rendering backend: window, headless or null")
        ->check(CLI::IsMember({"window", "headless", "null"}));
}

namespace {

// AddRunHostOptions does not add --headless itself: the owner of `sub` must register it, since
// CLI11's count() throws for an unknown name. Testing parsed() first avoids that lookup when
// another command runs.
bool HeadlessAsked() {
    const HostCli& o = Options();
    return o.sub && o.sub->parsed() && o.sub->count("--headless") > 0;
}

// The backend choice of the options (the rest of them is read by StartRunHost).
engine::host::HostOptions BackendOptions(bool openWindow) {
    const HostCli& o = Options();
    engine::host::HostOptions options;
    // Only `korvel run` may open a window; other commands that run scenes stay headless.
    options.headless = !openWindow && (!o.sub || !o.sub->parsed() || HeadlessAsked());
    options.backend = o.backend;
    return options;
}

}  // namespace

// Shares BackendOptions with StartRunHost, so passing both the same `openWindow` gives them the
// same headless and backend choice.
void PrepareRunHost(bool openWindow) {
    engine::host::Host::Prepare(BackendOptions(openWindow));
}

std::unique_ptr<engine::host::Host> StartRunHost(bool& badInput, bool openWindow,
                                                 const std::string& size) {
    // Cleared first, so that null with badInput still false means that Create failed: exit code 1
    // instead of 2.
    badInput = false;
    const HostCli& o = Options();
    engine::host::HostOptions options = BackendOptions(openWindow);
    const bool headlessAsked = HeadlessAsked();
    if (headlessAsked && o.backend == "window") {
        std::cerr << "korvel: --headless and --backend window contradict each other\n";
        badInput = true;
        return nullptr;
    }
    if (o.backend == "null" && !o.screenshots.empty()) {
        std::cerr << "korvel: --screenshot-at needs a backend that draws (headless or window); "
                     "the null backend draws nothing\n";
        badInput = true;
        return nullptr;
    }
    std::string error;
    // The caller's size wins over --size. With both empty nothing is parsed, and the width and
    // height that HostOptions starts with stand.
    const std::string& screen = !size.empty() ? size : o.size;
    if (!screen.empty() &&
        !engine::host::ParseScreenSize(screen, options.width, options.height, error)) {
        std::cerr << "korvel: --size: " << error << "\n";
        badInput = true;
        return nullptr;
    }
    for (const std::string& spec : o.screenshots) {
        engine::host::ScreenshotRequest r;
        if (!engine::host::ParseScreenshotSpec(spec, r, error)) {
            std::cerr << "korvel: --screenshot-at: " << error << "\n";
            badInput = true;
            return nullptr;
        }
        options.screenshots.push_back(r);
    }
    auto host = engine::host::Host::Create(options, error);
    if (!host) std::cerr << "korvel: " << error << "\n";
    return host;
}

}  // namespace korvel::cli
