// The frame profiler over a World's frames: the per-phase table and the trace file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/profiler.h"
#include "engine/core/type_builder.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/routine.h"
#include "engine/scene/world.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

Routine EveryFrame(int* resumes) {
    while (true) {
        co_await NextFrame{};
        ++*resumes;
    }
}

class Looper : public Behaviour {
    KORVEL_TYPE(Looper, Behaviour);

  public:
    int resumes = 0;

  protected:
    void Start() override { StartRoutine(EveryFrame(&resumes)); }
};
KORVEL_REGISTER(Looper) {}

fs::path TempFile(const char* name) {
    return fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
}

TEST(FrameProfile, TableListsTheThirteenPhasesAndTheFrame) {
    World world;
    profile::Start(true, "");
    world.StepFrames(5);
    EXPECT_EQ(profile::Frames(), 5);
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(profile::Finish(out, error)) << error;
    const std::string table = out.str();
    EXPECT_NE(table.find("5 frames"), std::string::npos) << table;
    for (int p = 1; p <= 13; ++p)
        EXPECT_NE(table.find(FramePhaseName(static_cast<FramePhase>(p))), std::string::npos)
            << FramePhaseName(static_cast<FramePhase>(p)) << "\n"
            << table;
    EXPECT_NE(table.find("\n  frame "), std::string::npos) << table;
    // Stopped: frames after Finish are not collected and nothing is printed again.
    world.Step();
    EXPECT_FALSE(profile::PhasesOn());
}

TEST(FrameProfile, TraceHoldsFramesPhasesAndRoutinesAsCompleteEvents) {
    const fs::path file = TempFile("korvel_trace.json");
    World world;
    world.CreateObject("l")->AddComponent<Looper>();
    world.Step();  // Start runs: the routine is waiting
    profile::Start(false, file.string());
    world.StepFrames(3);
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(profile::Finish(out, error)) << error;
    EXPECT_TRUE(out.str().empty()) << "no table without --profile: " << out.str();

    std::ifstream in(file);
    const auto trace = nlohmann::json::parse(in);
    std::map<std::string, int> byCategory;
    std::set<std::string> phases;
    double lastFrameStart = -1;
    for (const auto& e : trace.at("traceEvents")) {
        if (e.at("ph") == "M") continue;
        ASSERT_EQ(e.at("ph"), "X");
        EXPECT_GE(e.at("dur").get<double>(), 0.0);
        ++byCategory[e.at("cat").get<std::string>()];
        if (e.at("cat") == "phase") phases.insert(e.at("name").get<std::string>());
        if (e.at("cat") == "frame") {
            EXPECT_GT(e.at("ts").get<double>(), lastFrameStart);
            lastFrameStart = e.at("ts").get<double>();
        }
    }
    EXPECT_EQ(byCategory["frame"], 3);
    EXPECT_EQ(byCategory["phase"], 3 * 13);
    EXPECT_EQ(phases.size(), 13u);
    EXPECT_EQ(byCategory["routine"], 3);
    fs::remove(file);
}

TEST(FrameProfile, UnwritableTraceFileIsAnError) {
    World world;
    // A folder under a regular file cannot be made, whoever runs the test.
    const fs::path file = TempFile("korvel_plain_file");
    std::ofstream(file) << "x";
    profile::Start(false, (file / "trace.json").string());
    world.Step();
    std::ostringstream out;
    std::string error;
    EXPECT_FALSE(profile::Finish(out, error));
    EXPECT_NE(error.find((file / "trace.json").string()), std::string::npos) << error;
    fs::remove(file);
}

TEST(FrameProfile, OffCollectsNothing) {
    World world;
    profile::Start(false, "");
    world.StepFrames(3);
    EXPECT_EQ(profile::Frames(), 0);
}

}  // namespace
