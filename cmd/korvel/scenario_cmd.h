#pragma once
// Playing a scenario file: shared by `korvel scenario` and `korvel demo`.
#include <filesystem>
#include <string>

namespace korvel::cli {

// The app's shipped scene, as a resource path.
inline constexpr const char* kShippedScene = "scenes/korvel.json";

struct ScenarioOptions {
    std::string file;
    std::string outDir;  // empty: korvel-scenario/NAME
    std::string scene;   // empty: the scenario's own, else the shipped scene
    std::string camera;  // empty: the scenario's own, else the engine's default
    std::string size;    // WIDTHxHEIGHT; empty: the scenario's own, else 720x1280
    std::string dataDir;
    std::string logLevel = "info";
    bool video = false;
    double fixedDt = 1.0 / 60.0;  // frame interval of the run's fixed-step clock
};

// Where a finished run left its output.
struct ScenarioResult {
    std::filesystem::path outDir, contactSheet, video;
    double frameSeconds = 0;
};

// Plays the scenario; the exit code (0 passed, 1 a step failed, 2 refused before running).
int RunScenario(const ScenarioOptions& options, ScenarioResult* result = nullptr);

}  // namespace korvel::cli
