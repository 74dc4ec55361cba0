// `korvel run`: loads a scene file and runs it frame by frame.
#include "cmd/korvel/run_cmd.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <string>

#include "cmd/korvel/app_services.h"
#include "cmd/korvel/checks.h"
#include "cmd/korvel/command.h"
#include "cmd/korvel/run_host.h"
#include "engine/core/log.h"
#include "engine/core/profiler.h"
#include "engine/core/time.h"
#include "engine/gfx/render_pipeline.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/ffmpeg/ffmpeg_libs.h"

namespace korvel::cli {
namespace {

std::atomic<bool> gStopRequested{false};

extern "C" void RequestStop(int) {
    gStopRequested.store(true);
}

// Ctrl-C and SIGTERM end the run after the current frame, so stored data is saved.
class ScopedStopSignals {
  public:
    ScopedStopSignals() {
        gStopRequested.store(false);
        oldInt_ = std::signal(SIGINT, RequestStop);
        oldTerm_ = std::signal(SIGTERM, RequestStop);
    }
    ~ScopedStopSignals() {
        std::signal(SIGINT, oldInt_);
        std::signal(SIGTERM, oldTerm_);
    }

  private:
    void (*oldInt_)(int);
    void (*oldTerm_)(int);
};

// Counts warnings and errors for the closing summary.
struct LogCounter {
    int warnings = 0;
    int errors = 0;
    int id;
    LogCounter()
        : id(engine::Log::AddListener([this](const engine::LogMessage& m) {
              if (m.type == engine::LogType::Warning) ++warnings;
              if (m.type == engine::LogType::Error) ++errors;
          })) {}
    ~LogCounter() { engine::Log::Remove(id); }
};

// The run's log file, korvel.log in the persistent data folder. What is logged before it opens
// is kept and written into it first, so that a refused run writes nothing there.
class RunLog {
  public:
    RunLog()
        : early_(std::make_shared<engine::MemorySink>()), earlyId_(engine::Log::AddSink(early_)) {}
    ~RunLog() {
        if (earlyId_ >= 0) engine::Log::Remove(earlyId_);
        if (fileId_ >= 0) engine::Log::Remove(fileId_);
    }
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    void OpenFile(std::string_view runHeader) {
        auto file = std::make_shared<engine::FileSink>(
            (engine::Folders::PersistentDataPath() / "korvel.log").string(), runHeader);
        if (file->IsOpen()) {
            for (const engine::LogMessage& m : early_->Messages()) file->Write(m);
            fileId_ = engine::Log::AddSink(file);
        }
        engine::Log::Remove(earlyId_);
        earlyId_ = -1;
        early_.reset();
    }

  private:
    std::shared_ptr<engine::MemorySink> early_;
    int earlyId_ = -1;
    int fileId_ = -1;
};

// The run's clock, chosen once the host is known: a window shows the run to a person, in real
// time; headless and null runs stay on the fixed step so that every one of them is
// deterministic. The World exists before the host so that a bad scene is refused first.
class RunClock : public engine::Clock {
  public:
    void Use(std::unique_ptr<engine::Clock> clock) { clock_ = std::move(clock); }
    double NextInterval() override { return clock_->NextInterval(); }
    double Now() const override { return clock_->Now(); }

  private:
    std::unique_ptr<engine::Clock> clock_ = std::make_unique<engine::FixedStepClock>();
};

bool LimitReached(const RunOptions& o, long long frames, const engine::World& world) {
    if (o.frames && frames >= *o.frames) return true;
    // A hair of tolerance: 1.0 s at 1/60 s per frame is 60 frames, not 61.
    if (o.seconds && world.time().unscaledTime + 1e-9 >= *o.seconds) return true;
    return false;
}

// With $KORVEL_FRAME_TIMES set, each frame's wall time goes to that file, one line per frame:
// "<milliseconds since the first run of the process started> <frame microseconds>" (read by the
// soak benchmark). A process that runs several times (a repeated scenario) appends to one file
// on one clock.
class FrameTimeLog {
  public:
    FrameTimeLog() {
        static const auto processStart = std::chrono::steady_clock::now();
        static bool opened = false;
        if (const char* path = std::getenv("KORVEL_FRAME_TIMES"))
            out_.open(path, opened ? std::ios::app : std::ios::trunc);
        opened = opened || out_.is_open();
        start_ = processStart;
    }
    void Begin() {
        if (out_.is_open()) frameStart_ = std::chrono::steady_clock::now();
    }
    void End() {
        if (!out_.is_open()) return;
        const auto now = std::chrono::steady_clock::now();
        using std::chrono::duration_cast;
        out_ << duration_cast<std::chrono::milliseconds>(now - start_).count() << ' '
             << duration_cast<std::chrono::microseconds>(now - frameStart_).count() << '\n';
    }

  private:
    std::ofstream out_;
    std::chrono::steady_clock::time_point start_, frameStart_;
};

// With $KORVEL_FIRST_FRAME_AT set, the moment the renderer finished the run's first frame goes to
// that file: nanoseconds on the system's monotonic clock (CLOCK_MONOTONIC, the steady clock), which
// a parent that started the process on the same clock subtracts its start from (the start-up
// benchmark). The process's exit is left out of that figure.
class FirstFrameStamp {
  public:
    FirstFrameStamp() {
        const char* path = std::getenv("KORVEL_FIRST_FRAME_AT");
        if (path && *path) path_ = path;
    }
    void AfterFrame(engine::host::Host& host) {
        if (path_.empty()) return;
        host.FinishFrames();
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::ofstream out(path_, std::ios::trunc);
        out << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << '\n';
        if (!out) engine::Log::Error("korvel run: cannot write the first frame's time to " + path_);
        path_.clear();
    }

  private:
    std::string path_;
};

// Where the run's length is known before it starts (a --seconds limit, or --frames on the fixed
// step), a screenshot due after its end is refused with one line instead of taken early.
bool ScreenshotsWithinRun(const RunOptions& o, const engine::host::Host& host) {
    double end = std::numeric_limits<double>::infinity();
    if (o.seconds) end = *o.seconds;
    if (o.frames && host.backendName() != "window")
        end = std::min(end, static_cast<double>(*o.frames) * o.fixedDt);
    for (const auto& shot : host.screenshots()) {
        if (shot.seconds > end + 1e-9) {
            std::cerr << "korvel run: --screenshot-at " << shot.seconds << ":" << shot.file
                      << " is past the end of the run (" << end << " s)\n";
            return false;
        }
    }
    return true;
}

}  // namespace

int RunScene(const RunOptions& o) {
    // The renderer's start (tens of milliseconds) goes on a worker thread at once, beside the
    // scene's loading; StartRunHost below takes it over.
    PrepareRunHost(o.openWindow);
    // However the run ends, its start-up work on other threads ends first: an exit while Mesa
    // or FFmpeg is still being started tears down libraries they are using.
    struct StartupWorkJoin {
        ~StartupWorkJoin() {
            engine::host::Host::FinishPrepared();
            platform::ffmpeg::WaitForBackgroundLoad();
        }
    } startupWorkJoin;
    engine::LogType level;
    if (!engine::Log::ParseLevel(o.logLevel, level)) {
        std::cerr << "korvel run: unknown log level \"" << o.logLevel
                  << "\" (expected info, warning or error)\n";
        return kExitBadInput;
    }
    engine::Log::SetLevel(level);
    if (!o.dataDir.empty()) engine::Folders::SetPersistentDataPath(o.dataDir);
    // Started before the scene loads, so that a trace shows start-up as well as the frames.
    if (o.profile || !o.traceFile.empty()) engine::profile::Start(o.profile, o.traceFile);

    // Rendering first: its asset loaders read the textures, materials and meshes the scene names.
    engine::RenderPipeline::Install();
    std::unique_ptr<AppServices> services;     // shut down after the World is gone
    std::unique_ptr<engine::host::Host> host;  // outlives the World
    LogCounter counter;
    RunLog log;
    ScopedStopSignals signals;
    long long frames = 0;
    double seconds = 0;
    int code = kExitOk;
    try {
        auto clock = std::make_unique<RunClock>();
        RunClock& runClock = *clock;
        engine::World world(std::move(clock));
        // The one pass that checks the scene also builds it, asleep: a malformed scene is refused
        // before anything runs, with one error naming the file and JSON path (the loader logs it).
        engine::BuiltScene scene = [&] {
            engine::profile::Zone zone("scene build", "load");
            return engine::SceneLoader::Build(world, o.scene);
        }();
        if (!scene) return kExitBadInput;
        // Deployment settings before anything starts: a bad file is refused like a bad scene.
        {
            engine::profile::Zone zone("services load", "load");
            services = AppServices::Load();
        }
        if (!services) return kExitBadInput;
        log.OpenFile("korvel run: " + o.scene);
        bool badHostOptions = false;
        {
            engine::profile::Zone zone("host start", "load");
            host = StartRunHost(badHostOptions, o.openWindow, o.screenSize);
        }
        if (!host) return badHostOptions ? kExitBadInput : kExitFailure;
        if (!ScreenshotsWithinRun(o, *host)) return kExitBadInput;
        if (host->backendName() == "window")
            runClock.Use(std::make_unique<engine::RealClock>());
        else
            runClock.Use(std::make_unique<engine::FixedStepClock>(o.fixedDt));
        host->Attach(world);
        if (!o.camera.empty()) platform::ar::ArEngine::SetDefaultCameraSource(o.camera);
        // A window tracks on a worker thread and shows the newest result; headless stays in step.
        platform::ar::ArEngine::SetThreaded(host->backendName() == "window");
        // Before the scene's components wake. Moving the task to the back minimises the window.
        {
            engine::profile::Zone zone("services start", "load");
            services->Start(host->backendName() == "window", [h = host.get()] { h->Minimize(); });
        }
        if (o.prepare && !o.prepare(world, *host)) return kExitBadInput;
        {
            engine::profile::Zone zone("scene start", "load");
            scene.Start();
        }
        FrameTimeLog frameTimes;
        FirstFrameStamp firstFrame;
        while (!gStopRequested.load() && !LimitReached(o, frames, world) && host->open()) {
            if (o.beforeFrame && !o.beforeFrame(world)) break;
            frameTimes.Begin();
            world.Step();
            frameTimes.End();
            firstFrame.AfterFrame(*host);
            ++frames;
        }
        if (o.finish) o.finish(world);
        seconds = world.time().unscaledTime;
    } catch (const std::exception& e) {
        engine::Log::Error("korvel run: failure after " + std::to_string(frames) +
                           " frames: " + e.what());
        code = kExitFailure;
    }
    if (!host) return code;  // failed before the host started
    if (engine::profile::PhasesOn() || engine::profile::TraceOn()) {
        std::string error;
        if (!engine::profile::Finish(std::cout, error)) {
            engine::Log::Error("korvel run: " + error);
            if (code == kExitOk) code = kExitFailure;
        }
    }
    if (!engine::Prefs::Save() && code == kExitOk) code = kExitFailure;
    // A screenshot asked for and not written fails the run: never a silently early frame.
    for (const auto& shot : host->screenshots()) {
        if (shot.taken || code != kExitOk) continue;
        engine::Log::Error("korvel run: screenshot " + shot.file + " at " +
                           std::to_string(shot.seconds) + " s not taken: the run ended at " +
                           std::to_string(seconds) + " s");
        code = kExitFailure;
    }
    if (host->failedScreenshots() > 0 && code == kExitOk) code = kExitFailure;
    if (code == kExitOk) {
        std::cout << "korvel run: " << o.scene << ": " << frames << " frames, " << seconds << " s, "
                  << counter.warnings << " warnings, " << counter.errors << " errors\n";
    }
    return code;
}

namespace {

Registrar registrar{
    "run", [](CLI::App& root, int& exitCode) {
        auto options = std::make_shared<RunOptions>();
        auto* sub = root.add_subcommand("run", "Load a scene file and run it");
        sub->add_option("--scene", options->scene, "Scene file (JSON)")
            ->required()
            ->check(CLI::ExistingFile);
        sub->add_flag("--headless", options->headless,
                      "Render without a window, paced by the fixed-step clock (a window runs in "
                      "real time)");
        sub->add_option("--frames", options->frames, "Stop after N frames")
            ->check(WholeNumberAtLeast(1));
        sub->add_option("--seconds", options->seconds, "Stop after S seconds of frame time")
            ->check(PositiveSeconds());
        sub->add_option(
               "--fixed-dt", options->fixedDt,
               "Frame interval of the fixed-step clock of headless runs in seconds (default 1/60)")
            ->check(NumberBetween(0.0001, 1.0));
        sub->add_option("--data-dir", options->dataDir,
                        "Persistent data folder (default: per user)");
        sub->add_option("--log-level", options->logLevel, "Lowest log level shown")
            ->check(CLI::IsMember({"info", "warning", "error"}));
        sub->add_flag("--profile", options->profile,
                      "At the end, print the CPU time of each frame phase (mean, p50, p99, max, "
                      "share of the frame)");
        sub->add_option("--trace", options->traceFile,
                        "Write a trace of frames, phases, routines, tracking, decoding and uploads "
                        "(Chrome trace event JSON) to FILE")
            ->type_name("FILE.json");
        sub->add_option("--camera", options->camera,
                        "Camera source of the scene's AR camera when it names none: webcam[:N], "
                        "file:PATH, images:DIR, still:PATH, synthetic:NAME or stamped:NAME");
        AddRunHostOptions(sub);
        AddAppServiceOptions(sub);
        sub->footer(
            "With neither --frames nor --seconds the run lasts until interrupted (Ctrl-C).\n"
            "Exit codes: 0 done, 2 bad arguments or bad scene, 1 failure while running.");
        sub->callback([options, &exitCode] { exitCode = RunScene(*options); });
    }};

}  // namespace
}  // namespace korvel::cli
