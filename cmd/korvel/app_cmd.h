#pragma once
// The app in a window on the shipped scene: `korvel app`, and `korvel` alone.
#include <CLI/CLI.hpp>
#include <string>

namespace korvel::cli {

// The synthetic camera of a machine without a webcam: the held bottle showing the merlot's full
// label with its small label above it, turned and moved with the arrow keys.
inline constexpr const char* kHeldBottleCamera = "synthetic:bottle-hold/merlot-full+merlot";

struct AppOptions {
    std::string camera;  // empty: DefaultAppCamera()
    std::string dataDir;
};

// A webcam when the machine has one, else the synthetic held bottle.
std::string DefaultAppCamera();
// True when DISPLAY or WAYLAND_DISPLAY names a display.
bool HasDisplay();
// True when the content folder holds the shipped scene.
bool ShippedSceneExists();
// Opens the app in a window; the exit code. Refused (1) without a display or the shipped scene.
int RunApp(const AppOptions& options);
// The app with the options given to `korvel` itself (--camera).
int RunRootApp();
// Adds `korvel --camera SOURCE` to the root command.
void AddAppRootOptions(CLI::App& root);

}  // namespace korvel::cli
