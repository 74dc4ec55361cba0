// `korvel app` (and `korvel` alone once the shipped scene exists): the app in a window on the
// shipped scene. The camera is a webcam when one exists, else the synthetic held bottle, which
// the arrow keys turn (left, right) and move nearer or farther (up, down).
#include "cmd/korvel/app_cmd.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "cmd/korvel/app_services.h"
#include "cmd/korvel/command.h"
#include "cmd/korvel/run_cmd.h"
#include "cmd/korvel/scenario_cmd.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/io/resources.h"
#include "engine/scene/world.h"
#include "platform/ar/vision/synthetic.h"

namespace korvel::cli {
namespace {

namespace fs = std::filesystem;

// Degrees per second an arrow key turns the held bottle; nearness change per second.
constexpr double kTurnSpeed = 60;
// Relative rate, since it is used as a factor per frame: at a frame time of 0.1 s one step
// multiplies by 1 + 1.6 * 0.1 = 1.16.
constexpr double kMoveSpeed = 1.6;

// Holds the root command's --camera. CLI11 keeps a reference to the bound string until parsing, so
// the object must have static lifetime; RunRootApp reads the same object afterwards.
AppOptions& RootOptions() {
    static AppOptions options;
    return options;
}

}  // namespace

// An empty variable counts as unset, so DISPLAY="" with WAYLAND_DISPLAY="wayland-0" still gives
// true. Only the environment is read and no connection is tried, so a name with no server behind
// it passes here.
bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

// Passing an error code keeps exists from throwing; a failed lookup counts as no webcam. Only the
// first video device is looked at.
std::string DefaultAppCamera() {
    std::error_code ec;
    if (fs::exists("/dev/video0", ec)) return "webcam:0";
    return kHeldBottleCamera;
}

bool ShippedSceneExists() {
    return !engine::Resources::Resolve(kShippedScene).empty();
}

// Both refusals come before RunScene, so a failed start has touched neither the held bottle nor a
// data folder.
int RunApp(const AppOptions& options) {
    const fs::path scene = engine::Resources::Resolve(kShippedScene);
    if (scene.empty()) {
        std::cerr << "korvel: the shipped scene " << kShippedScene
                  << " is missing from the content folder\n";
        return kExitFailure;
    }
    if (!HasDisplay()) {
        std::cerr << "korvel: no display to open the app's window on (DISPLAY and "
                     "WAYLAND_DISPLAY are unset); korvel demo and korvel scenario run headless\n";
        return kExitFailure;
    }
    RunOptions run;
    run.scene = scene.string();
    run.openWindow = true;
    run.dataDir = options.dataDir;
    run.camera = options.camera.empty() ? DefaultAppCamera() : options.camera;
    std::cout << "korvel: the app on " << run.scene << ", camera " << run.camera;
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    if (run.camera.rfind("synthetic:", 0) == 0)
        std::cout << " (arrow keys: left and right turn the bottle, up and down move it)";
    std::cout << "\n";
    // The bottle is driven through free functions and does not belong to the World, so it is reset
    // before the run's first frame.
    platform::ar::ResetHeldBottle();
    run.prepare = [](engine::World& world, engine::host::Host&) {
        world.AddHook(engine::FramePhase::Update, [](engine::World& w) {
            // Unscaled time keeps the keys working at the same speed when the scene slows or
            // pauses its own clock.
            const double dt = w.time().unscaledDeltaTime;
            using engine::Input;
            using engine::Key;
            // The keys are tested independently, so left and right held together add -60 * dt and
            // 60 * dt and cancel out.
            if (Input::GetKey(Key::LeftArrow)) platform::ar::TurnHeldBottle(-kTurnSpeed * dt);
            if (Input::GetKey(Key::RightArrow)) platform::ar::TurnHeldBottle(kTurnSpeed * dt);
            if (Input::GetKey(Key::UpArrow)) platform::ar::MoveHeldBottle(1 + kMoveSpeed * dt);
            // The reciprocal of the up step, so equal frames of up and down undo each other: at dt
            // 0.1, 1.16 times 1 / 1.16 is 1. Subtracting instead would make the bottle drift.
            if (Input::GetKey(Key::DownArrow))
                platform::ar::MoveHeldBottle(1 / (1 + kMoveSpeed * dt));
        });
        return true;
    };
    return RunScene(run);
}

// Only --camera is bound to these options; dataDir has no root option and stays empty.
int RunRootApp() {
    return RunApp(RootOptions());
}

void AddAppRootOptions(CLI::App& root) {
    root.add_option("--camera", RootOptions().camera,
                    "Camera of the app opened by korvel alone (webcam[:N], file:PATH, images:DIR, "
                    "still:PATH or synthetic:NAME; default a webcam, else the synthetic bottle)");
}

namespace {

Registrar registrar{
    "app", [](CLI::App& root, int& exitCode) {
        // Shared ownership, because the options must outlive this set-up call: CLI11 writes to
        // them while parsing and the callback reads them later.
        auto options = std::make_shared<AppOptions>();
        auto* sub = root.add_subcommand("app", "Open the app in a window on the shipped scene");
        sub->add_option("--camera", options->camera,
                        "Camera source: webcam[:N], file:PATH, images:DIR, still:PATH or "
                        "synthetic:NAME (default: a webcam, else the synthetic bottle that the "
                        "arrow keys turn and move)");
        sub->add_option("--data-dir", options->dataDir,
                        "Persistent data folder (default: per user)");
        AddAppServiceOptions(sub);
        // The root's --camera fills a different object from the sub-command's, so a value given
        // before `app` does not reach this callback.
        AddAppRootOptions(root);
        sub->callback([options, &exitCode] { exitCode = RunApp(*options); });
    }};

}  // namespace
}  // namespace korvel::cli
