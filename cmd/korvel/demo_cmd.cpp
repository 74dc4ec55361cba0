// `korvel demo`: the tour of the app on the shipped scene, headless on the synthetic bottle
// (content/scenarios/tour.scenario), written to one output folder; `korvel demo --sample` runs
// the sample scene for a few seconds and prints its log. The sample components below are what
// that scene is made of: a greeter that counts the runs in the stored preferences, and a spinner
// that turns its object and reports from a frame routine.
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>

#include "cmd/korvel/app_services.h"
#include "cmd/korvel/checks.h"
#include "cmd/korvel/command.h"
#include "cmd/korvel/run_cmd.h"
#include "cmd/korvel/scenario_cmd.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/io/prefs.h"
#include "engine/io/resources.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/routine.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/transform.h"

namespace korvel::cli {

// Logs its message when the scene starts, with the number of runs so far.
class SampleGreeter : public engine::Behaviour {
    KORVEL_TYPE(SampleGreeter, engine::Behaviour);

  public:
    std::string message = "Hello";

  protected:
    void Start() override {
        const int runs = engine::Prefs::GetInt("sampleRuns") + 1;
        engine::Prefs::SetInt("sampleRuns", runs);
        engine::Log::Info(message + " (run " + std::to_string(runs) + " in this data folder)");
    }
};

KORVEL_REGISTER(SampleGreeter) {
    KORVEL_FIELD(message);
}

// Turns its object about y and reports the heading of its first child every `reportEvery` s.
class SampleSpinner : public engine::Behaviour {
    KORVEL_TYPE(SampleSpinner, engine::Behaviour);

  public:
    float degreesPerSecond = 90;
    float reportEvery = 1;

    // Reverses the direction of turning (callable by name from scene events).
    void Reverse() { degreesPerSecond = -degreesPerSecond; }

  protected:
    void Start() override { StartRoutine(Report()); }

    void Update() override {
        heading_ += degreesPerSecond * engine::Time::DeltaTime();
        transform().SetLocalEulerAngles({0, heading_, 0});
    }

  private:
    engine::Routine Report() {
        for (;;) {
            co_await engine::Seconds{reportEvery};
            std::ostringstream line;
            line << std::fixed << std::setprecision(2) << sceneObject().name() << " at " << heading_
                 << " degrees";
            if (transform().childCount() > 0) {
                const engine::Transform* arm = transform().GetChild(0);
                const engine::Vec3 p = arm->position();
                line << ", " << arm->sceneObject().name() << " at (" << p.x << ", " << p.y << ", "
                     << p.z << ")";
            }
            engine::Log::Info(line.str());
        }
    }

    float heading_ = 0;
};

KORVEL_REGISTER(SampleSpinner) {
    KORVEL_FIELD(degreesPerSecond);
    KORVEL_FIELD(reportEvery);
    KORVEL_OP(Reverse);
}

namespace {

struct DemoOptions {
    bool sample = false;
    double seconds = 3;
    std::string dataDir;
    std::string outDir = "korvel-demo";
    std::string scenario = "scenarios/tour.scenario";
    bool video = true;
};

// The tour: a fresh data folder in the output folder (so the age gate shows), the loopback
// deployment (no request leaves the machine), the video on.
int RunTour(const DemoOptions& d) {
    namespace fs = std::filesystem;
    const fs::path scenario = engine::Resources::Resolve(d.scenario);
    const fs::path config = engine::Resources::Resolve("scenarios/loopback.json");
    if (scenario.empty() || config.empty()) {
        std::cerr << "korvel demo: " << (scenario.empty() ? d.scenario : "scenarios/loopback.json")
                  << " is missing from the content folder\n";
        return kExitFailure;
    }
    const fs::path out = fs::absolute(d.outDir);
    const fs::path data = d.dataDir.empty() ? out / "data" : fs::path(d.dataDir);
    std::error_code ec;
    if (d.dataDir.empty()) fs::remove_all(data, ec);
    fs::remove(out / "run.mp4", ec);
    SetAppServiceConfig(config.string());
    ScenarioOptions options;
    options.file = scenario.string();
    options.outDir = out.string();
    options.dataDir = data.string();
    options.video = d.video;
    options.logLevel = "warning";
    options.fixedDt = 1.0 / 30.0;  // a person's view of the run; half the frames to render
    std::cout << "korvel demo: " << options.file << " on the shipped scene, headless\n";
    ScenarioResult result;
    const int code = RunScenario(options, &result);
    if (code == kExitBadInput) return code;
    std::cout << "korvel demo: output in " << out.string() << "\n"
              << "  timeline       " << (out / "timeline.tsv").string() << "\n"
              << "  events         " << (out / "events.jsonl").string() << "\n"
              << "  screenshots    " << (out / "steps").string() << "\n";
    if (!result.contactSheet.empty())
        std::cout << "  contact sheet  " << result.contactSheet.string() << "\n";
    if (!result.video.empty()) std::cout << "  video          " << result.video.string() << "\n";
    return code;
}

int RunDemo(const DemoOptions& d) {
    if (!d.sample) return RunTour(d);
    const auto scene = engine::Resources::Resolve("scenes/sample.json");
    if (scene.empty()) {
        std::cerr << "korvel demo: the sample scene scenes/sample.json is missing\n";
        return kExitFailure;
    }
    // The log goes to stdout, one line per message, as it happens.
    engine::Log::ClearSinks();
    std::cout.flush();
    const int printer = engine::Log::AddSink(std::make_shared<engine::ConsoleSink>(stdout));
    RunOptions run;
    run.scene = scene.string();
    run.seconds = d.seconds;
    run.dataDir = d.dataDir;
    std::cout << "korvel demo: " << run.scene << ", headless, " << d.seconds << " s\n";
    const int code = RunScene(run);
    engine::Log::Remove(printer);
    return code;
}

Registrar registrar{
    "demo", [](CLI::App& root, int& exitCode) {
        auto options = std::make_shared<DemoOptions>();
        auto* sub = root.add_subcommand(
            "demo", "Play the tour of the app headless and write what happened to one folder");
        sub->add_option("--out", options->outDir, "Output folder (default korvel-demo)");
        sub->add_option("--scenario", options->scenario,
                        "Scenario to play instead of the tour (a resource path)");
        sub->add_flag("!--no-video", options->video, "Leave out the video of the run");
        sub->add_flag("--sample", options->sample,
                      "Run the sample scene instead and print its log");
        sub->add_option("--seconds", options->seconds,
                        "Seconds of frame time of the sample scene (default 3)")
            ->check(NumberBetween(0.001, 600.0));
        sub->add_option("--data-dir", options->dataDir,
                        "Persistent data folder (default: per user)");
        sub->callback([options, &exitCode] { exitCode = RunDemo(*options); });
    }};

}  // namespace
}  // namespace korvel::cli
