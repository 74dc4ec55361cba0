#pragma once
// Running a scene file: shared by `korvel run` and `korvel demo`.
#include <functional>
#include <optional>
#include <string>

namespace engine {
class World;
}
namespace engine::host {
class Host;
}

namespace korvel::cli {

struct RunOptions {
    std::string scene;                // scene file path
    bool headless = true;             // no window: fixed-step clock (a window runs in real time)
    std::optional<long long> frames;  // stop after this many frames
    std::optional<double> seconds;    // stop after this much frame time
    double fixedDt = 1.0 / 60.0;      // frame interval of the fixed-step clock (headless)
    std::string dataDir;              // persistent data folder override (empty: default)
    std::string logLevel = "info";    // lowest level shown
    bool profile = false;             // print the per-phase CPU time table at the end
    std::string traceFile;            // write a Chrome trace of the run here (empty: none)
    bool openWindow = false;          // the app itself: a window when a display exists
    std::string camera;               // AR camera source (empty: the engine's default)
    std::string screenSize;           // WIDTHxHEIGHT in place of the host options' (empty: theirs)
    // Scripted runs: called once the scene is built and the host attached, before the scene
    // starts; false refuses the run (exit 2).
    std::function<bool(engine::World&, engine::host::Host&)> prepare;
    // Called before every frame; false ends the run.
    std::function<bool(engine::World&)> beforeFrame;
    // Called when the frames are over, while the World still exists.
    std::function<void(engine::World&)> finish;
};

// Loads the scene and runs it; returns the process exit code (0 done, 2 bad content, 1 failure
// while running). Logs what happened; prints the run's summary line to stdout.
int RunScene(const RunOptions& options);

}  // namespace korvel::cli
