// `korvel scenario FILE`: a scripted headless run of the app (see content/scenarios/README.md).
#include "cmd/korvel/scenario_cmd.h"

#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "cmd/korvel/app_services.h"
#include "cmd/korvel/checks.h"
#include "cmd/korvel/command.h"
#include "cmd/korvel/run_cmd.h"
#include "cmd/korvel/scenario_runner.h"
#include "cmd/korvel/scenario_script.h"
#include "engine/core/log.h"
#include "engine/io/resources.h"
#include "engine/scene/world.h"

#ifndef KORVEL_COMMIT
// Fallback for a build that defines no commit; Commit() prefers the environment variable of the
// same name.
#define KORVEL_COMMIT "unknown"
#endif

namespace korvel::cli {

namespace fs = std::filesystem;

namespace {

// The scene a scenario runs: --scene, else its `scene` line (a file beside the scenario or a
// resource path), else the shipped scene.
std::string SceneOf(const Scenario& scenario, const std::string& override, std::string& error) {
    // `wanted` is tried as a path or resource below, and which places are searched depends on
    // whether it came from the override.
    const std::string wanted = !override.empty()         ? override
                               : !scenario.scene.empty() ? scenario.scene
                                                         : std::string(kShippedScene);
    // The error_code overloads of is_regular_file return false for a missing or unreadable path
    // instead of throwing, so the search moves on to the next place.
    std::error_code ec;
    // An override is taken as typed, relative to the current folder, and is not looked up beside
    // the scenario.
    if (!override.empty() && fs::is_regular_file(wanted, ec)) return wanted;
    const fs::path beside = scenario.file.parent_path() / wanted;
    // The default passes through here too: with neither an override nor a `scene` line, a
    // scenes/korvel.json beside the scenario is taken before the app resource.
    if (override.empty() && fs::is_regular_file(beside, ec)) return beside.string();
    const fs::path resource = engine::Resources::Resolve(wanted);
    if (!resource.empty() && fs::is_regular_file(resource, ec)) return resource.string();
    error = "the scene \"" + wanted + "\" is neither a file nor an app resource";
    // The empty string is the failure signal that RunScenario tests before it reads `error`.
    return {};
}

// The console shows messages from the scenario's --log-level up, while the run itself logs
// everything, so that `wait log TEXT` sees information lines whatever the console shows.
class ConsoleFromLevel : public engine::LogSink {
  public:
    explicit ConsoleFromLevel(engine::LogType minimum) : minimum_(minimum) {}
    void Write(const engine::LogMessage& message) override {
        // Compares the enum's numbers, so LogType's values must rise with severity for the filter
        // to work.
        if (static_cast<int>(message.type) >= static_cast<int>(minimum_)) console_.Write(message);
    }

  private:
    engine::LogType minimum_;
    engine::ConsoleSink console_;
};

// Puts a ConsoleFromLevel in place of the console for the lifetime of the object.
class ScopedConsoleLevel {
  public:
    // ClearSinks drops whatever is registered, so this object has to exist before
    // ScenarioRunner::Prepare adds its memory sink; built later, it would leave the log conditions
    // without lines to search.
    explicit ScopedConsoleLevel(engine::LogType minimum) {
        engine::Log::ClearSinks();
        id_ = engine::Log::AddSink(std::make_shared<ConsoleFromLevel>(minimum));
    }
    // Removes its own sink by id instead of clearing the list: the callbacks in RunScenario's
    // `run` hold the runner, and `run` is destroyed after this object, so the runner's memory sink
    // can still be registered here.
    ~ScopedConsoleLevel() {
        engine::Log::Remove(id_);
        engine::Log::AddSink(std::make_shared<engine::ConsoleSink>());
    }
    // A copy would remove the same sink id twice and add a second console, doubling the output.
    ScopedConsoleLevel(const ScopedConsoleLevel&) = delete;
    ScopedConsoleLevel& operator=(const ScopedConsoleLevel&) = delete;

  private:
    int id_ = -1;
};

std::string Commit() {
    const char* env = std::getenv("KORVEL_COMMIT");
    // A variable that is set but empty counts as unset, so the title does not end up with a blank
    // commit.
    return env && *env ? env : KORVEL_COMMIT;
}

std::string TodayUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // gmtime_r fills the caller's struct, where gmtime would share one static buffer between
    // threads.
    gmtime_r(&now, &tm);
    std::ostringstream out;
    out << std::put_time(&tm, "%Y-%m-%d %H:%M UTC");
    return out.str();
}

// The bytes the heap has handed out and not had back: unlike resident memory, this does not
// include what the allocator keeps for reuse, so a leak shows here first.
std::string HeapInUse() {
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 33)
    const struct mallinfo2 info = mallinfo2();
    // uordblks covers blocks inside the arenas and hblkhd those that malloc maps directly, so
    // large buffers are counted only if both are added.
    return ", heap in use " + std::to_string((info.uordblks + info.hblkhd) / 1024) + " kB";
#else
    // Without mallinfo2 the figure is left out and the line ends after the open files.
    return {};
#endif
}

// Resident memory, threads and open files of this process, for the repeated runs' lines.
std::string ProcessFigures() {
    std::ifstream status("/proc/self/status");
    // The question marks stay in the line when /proc cannot be read or lacks the key.
    std::string line, rss = "?", threads = "?";
    while (std::getline(status, line)) {
        std::istringstream words(line);
        std::string key, value;
        // A line such as "VmRSS: 51200 kB" gives the key "VmRSS:" and the value "51200"; the unit
        // is dropped here and written again in the returned text.
        words >> key >> value;
        if (key == "VmRSS:") rss = value;
        if (key == "Threads:") threads = value;
    }
    std::error_code ec;
    long files = 0;
    // increment(ec) reports a failure through `ec`, which ends the loop, where ++it would throw.
    for (fs::directory_iterator it("/proc/self/fd", ec), end; !ec && it != end; it.increment(ec))
        ++files;
    return "resident " + rss + " kB, threads " + threads + ", open files " +
           std::to_string(files - 1) +  // less the iterator's own descriptor
           HeapInUse();
}

// --repeat-for: plays the scenario again and again in this one process until MINUTES of wall
// time have passed (the soak benchmark watches memory, threads and files across the runs). Each
// run starts on a fresh data folder in the output folder, so the first-start pages show again.
int RepeatScenario(ScenarioOptions options, double minutes) {
    // The same default as in RunScenario, worked out early because the data folder lies inside it:
    // tour.txt gives korvel-scenario/tour and korvel-scenario/tour/data. `options` is a copy, so
    // the caller's stays as it was.
    const fs::path out = !options.outDir.empty()
                             ? fs::path(options.outDir)
                             : fs::path("korvel-scenario") / fs::path(options.file).stem();
    options.outDir = out.string();
    // This folder is deleted before each run, which is why --repeat-for excludes --data-dir: a
    // user's own folder must not end up here.
    options.dataDir = (out / "data").string();
    const auto start = std::chrono::steady_clock::now();
    const auto elapsedMinutes = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
               60.0;
    };
    int code = kExitOk;
    // Plays at least once and stops at the first run that does not pass. The clock is read between
    // runs, not during them: with 1 minute and runs of 25 s, runs start at 0, 25 and 50 s and the
    // last ends at 75 s.
    for (int run = 1; code == kExitOk && (run == 1 || elapsedMinutes() < minutes); ++run) {
        std::error_code ec;
        // A missing folder is no error for remove_all, so the first run needs no special case.
        fs::remove_all(options.dataDir, ec);
        const auto runStart = std::chrono::steady_clock::now();
        code = RunScenario(options);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
        // std::endl flushes, so a long soak can be followed line by line even when the output goes
        // to a file or pipe.
        std::cout << "korvel scenario: run " << run << " "
                  << (code == kExitOk ? "passed" : "failed") << " in " << std::fixed
                  << std::setprecision(1) << wall << " s; " << ProcessFigures() << std::endl;
    }
    return code;
}

}  // namespace

// Wraps a ScenarioRunner in the three callbacks of RunOptions and lets RunScene drive it. A
// scenario that does not parse or a scene that is not found returns before that, leaving `result`
// untouched.
int RunScenario(const ScenarioOptions& options, ScenarioResult* result) {
    Scenario scenario;
    std::string error;
    if (!ParseScenario(options.file, scenario, error)) {
        std::cerr << "korvel scenario: " << error << "\n";
        return kExitBadInput;
    }
    RunOptions run;
    run.scene = SceneOf(scenario, options.scene, error);
    if (run.scene.empty()) {
        std::cerr << "korvel scenario: " << scenario.file.string() << ": " << error << "\n";
        return kExitBadInput;
    }
    run.dataDir = options.dataDir;
    run.fixedDt = options.fixedDt;
    engine::LogType consoleLevel = engine::LogType::Info;
    engine::Log::ParseLevel(options.logLevel, consoleLevel);
    ScopedConsoleLevel console(consoleLevel);
    run.logLevel = "info";
    run.camera = !options.camera.empty() ? options.camera : scenario.camera;
    run.screenSize = !options.size.empty() ? options.size : scenario.size;
    // Written back before the runner copies the scenario below: ScenarioRunner::Prepare sets the
    // scene's cameras from scenario_.camera, so without this line --camera would lose to the
    // scenario's own source.
    scenario.camera = run.camera;
    const fs::path out = !options.outDir.empty()
                             ? fs::path(options.outDir)
                             : fs::path("korvel-scenario") / fs::path(options.file).stem();
    // Shared because std::function needs copyable callbacks, and because the runner is still read
    // for its outcome after RunScene returns.
    auto runner = std::make_shared<ScenarioRunner>(scenario, out, options.video, options.fixedDt);
    const auto wallStart = std::chrono::steady_clock::now();
    // The problem is printed here because a refusal leaves runner->failure() empty and gives exit
    // code 2, for which the code after RunScene prints no message.
    run.prepare = [runner](engine::World& world, engine::host::Host& host) {
        std::string problem;
        if (runner->Prepare(world, host, problem)) return true;
        std::cerr << "korvel scenario: " << problem << "\n";
        return false;
    };
    run.beforeFrame = [runner](engine::World& world) { return runner->BeforeFrame(world); };
    // Lives outside the callback because the World is gone once RunScene returns; stays 0 if
    // `finish` is not called.
    double frameSeconds = 0;
    // Captures locals by reference, which holds because RunScene calls it before returning. It
    // must not be stored for later use.
    run.finish = [&](engine::World& world) {
        frameSeconds = world.time().unscaledTime;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        std::ostringstream title;
        title << fs::path(options.file).filename().string() << "   " << TodayUtc() << "   commit "
              << Commit() << "   " << std::fixed << std::setprecision(1) << frameSeconds
              << " s of app time, " << wall << " s to run" << (runner->passed() ? "" : "   FAILED");
        runner->Finish(world, title.str());
    };
    int code = RunScene(run);
    // RunScene knows nothing of the steps: a failed step merely ends its frames through
    // beforeFrame, which can still give exit code 0. The runner's verdict turns that into a
    // failure.
    if (code == kExitOk && !runner->passed()) code = kExitFailure;
    // Filled for failed and refused runs too, so the caller has to look at the exit code first.
    if (result) {
        result->outDir = runner->outDir();
        result->contactSheet = runner->contactSheet();
        result->video = runner->video();
        result->frameSeconds = frameSeconds;
    }
    // A failed step explains itself with its file and line. Exit code 1 without such a text means
    // that the frames ended before the steps did, or that the run itself failed.
    if (!runner->failure().empty()) {
        std::cerr << "korvel scenario: " << runner->failure() << "\n";
    } else if (code == kExitFailure) {
        std::cerr << "korvel scenario: " << options.file
                  << ": the run stopped before the scenario ended\n";
    }
    // A refused run has no output worth pointing to, so the summary is left out.
    if (code != kExitBadInput) {
        std::cout << "korvel scenario: " << options.file << " "
                  << (code == kExitOk ? "passed" : "failed") << "; output in "
                  << runner->outDir().string();
        if (!runner->contactSheet().empty())
            std::cout << " (contact sheet " << runner->contactSheet().string() << ")";
        std::cout << "\n";
    }
    return code;
}

namespace {

Registrar registrar{
    "scenario", [](CLI::App& root, int& exitCode) {
        // CLI11 keeps references to these fields, and this function returns before parsing starts.
        // The callback's copy of the pointer keeps the object alive until then.
        auto options = std::make_shared<ScenarioOptions>();
        auto* sub = root.add_subcommand(
            "scenario", "Play a scripted run of the app headless and check what it expects");
        sub->add_option("FILE", options->file, "Scenario file (see content/scenarios/README.md)")
            ->required()
            ->check(CLI::ExistingFile);
        sub->add_option("--out", options->outDir,
                        "Output folder: timeline, events, screenshots, contact sheet "
                        "(default korvel-scenario/NAME)");
        sub->add_option("--scene", options->scene,
                        "Scene to run instead of the scenario's own (default: the shipped scene)");
        sub->add_option("--camera", options->camera,
                        "AR camera source to start with instead of the scenario's own");
        sub->add_option(
            "--size", options->size,
            "Screen size WIDTHxHEIGHT instead of the scenario's own (default 720x1280)");
        sub->add_flag("--video", options->video, "Also record the run as run.mp4");
        sub->add_option("--fixed-dt", options->fixedDt,
                        "Frame interval of the run in seconds (default 1/60)")
            ->check(NumberBetween(0.001, 0.1));
        sub->add_option("--data-dir", options->dataDir,
                        "Persistent data folder (default: per user)");
        sub->add_option("--log-level", options->logLevel, "Lowest log level shown")
            ->check(CLI::IsMember({"info", "warning", "error"}));
        // Stays 0 unless the option is given, and the check below accepts nothing under 0.001, so
        // the callback can read "above 0" as "was asked for".
        auto repeatMinutes = std::make_shared<double>(0);
        sub->add_option("--repeat-for", *repeatMinutes,
                        "Play it again and again for MINUTES of wall time, each run on a fresh "
                        "data folder in the output folder; a line per run gives the process's "
                        "memory, threads and open files")
            ->check(NumberBetween(0.001, 100000))
            ->excludes("--data-dir");
        AddAppServiceOptions(sub);
        sub->footer(
            "Exit codes: 0 every expectation held, 1 a step failed (named with its line and "
            "frame), 2 bad arguments, scene or scenario (refused before it runs).");
        // Runs after parsing, when the options hold their values. `exitCode` is captured by
        // reference and has to outlive the parse.
        sub->callback([options, repeatMinutes, &exitCode] {
            exitCode = *repeatMinutes > 0 ? RepeatScenario(*options, *repeatMinutes)
                                          : RunScenario(*options);
        });
    }};

}  // namespace
}  // namespace korvel::cli
