// `korvel demo`: runs the sample scene headless for a few seconds and prints its log. The sample
// components below are what that scene is made of: a greeter that counts the runs in the stored
// preferences, and a spinner that turns its object and reports from a frame routine.
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>

#include "cmd/korvel/checks.h"
#include "cmd/korvel/command.h"
#include "cmd/korvel/run_cmd.h"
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
    double seconds = 3;
    std::string dataDir;
};

int RunDemo(const DemoOptions& d) {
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
        auto* sub = root.add_subcommand("demo", "Run the sample scene headless and print its log");
        sub->add_option("--seconds", options->seconds, "Seconds of frame time (default 3)")
            ->check(NumberBetween(0.001, 600.0));
        sub->add_option("--data-dir", options->dataDir,
                        "Persistent data folder (default: per user)");
        sub->callback([options, &exitCode] { exitCode = RunDemo(*options); });
    }};

}  // namespace
}  // namespace korvel::cli
