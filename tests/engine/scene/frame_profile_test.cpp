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

// Counts one each time it is resumed, not on the first run up to the await. The loop never ends by
// itself, and the int behind the pointer must outlive the routine.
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
    // The counter is a member, so it lives as long as the component that started the routine.
    void Start() override { StartRoutine(EveryFrame(&resumes)); }
};
KORVEL_REGISTER(Looper) {}

fs::path TempFile(const char* name) {
    // The process id keeps test processes running side by side apart; within one process the same
    // name gives the same path.
    return fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(::getpid()));
}

TEST(FrameProfile, TableListsTheThirteenPhasesAndTheFrame) {
    World world;
    // The first argument asks for the table, the second names the trace file.
    profile::Start(true, "");
    world.StepFrames(5);
    EXPECT_EQ(profile::Frames(), 5);
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(profile::Finish(out, error)) << error;
    const std::string table = out.str();
    EXPECT_NE(table.find("5 frames"), std::string::npos) << table;
    // Phases are numbered from 1, so the cast covers exactly the thirteen that the table must
    // list.
    for (int p = 1; p <= 13; ++p)
        EXPECT_NE(table.find(FramePhaseName(static_cast<FramePhase>(p))), std::string::npos)
            << FramePhaseName(static_cast<FramePhase>(p)) << "\n"
            << table;
    // The line break and indent tie the match to the start of a row, so the word in the title
    // cannot satisfy it.
    EXPECT_NE(table.find("\n  frame "), std::string::npos) << table;
    // Stopped: frames after Finish are not collected and nothing is printed again.
    world.Step();
    EXPECT_FALSE(profile::PhasesOn());
}

// Burns `ms` of CPU time in its update, `foreignMs` of it charged as the tracker's.
class Burner : public Behaviour {
    KORVEL_TYPE(Burner, Behaviour);

  public:
    // foreignMs is a part of ms, not an addition: 3 and 2 mean 1 ms of own work and 2 ms charged
    // to the tracker. It must not exceed ms, as Burn converts its argument to an unsigned number.
    double ms = 0, foreignMs = 0;

  protected:
    void Update() override {
        Burn(ms - foreignMs);
        // Leaves before AddForeign, so that a burner without foreign time charges nothing at all,
        // not even zero.
        if (foreignMs <= 0) return;
        const std::uint64_t start = profile::ThreadCpuNs();
        Burn(foreignMs);
        // Charges the time actually measured instead of foreignMs, so any overshoot of the loop
        // goes to the tracker too.
        profile::AddForeign(profile::Foreign::Tracker, profile::ThreadCpuNs() - start);
    }

  private:
    // Spins on the thread's CPU clock, so time spent waiting for a core does not count and at
    // least ms is really used. The volatile write keeps the loop body from being optimised away.
    static void Burn(double ms) {
        const std::uint64_t until = profile::ThreadCpuNs() + static_cast<std::uint64_t>(ms * 1e6);
        volatile std::uint64_t sink = 0;
        while (profile::ThreadCpuNs() < until) sink = sink + 1;
    }
};
KORVEL_REGISTER(Burner) {}

// The mean of the row named `row` in the table whose title holds `title` (-1: no such row).
double RowMean(const std::string& text, const std::string& title, const std::string& row) {
    const auto at = text.find(title);
    if (at == std::string::npos) return -1;
    std::istringstream in(text.substr(at));
    std::string line;
    std::getline(in, line);
    // Stops at the title of the next table, so a row missing here is not picked up from there.
    while (std::getline(in, line) && line.rfind("Frame profile", 0) != 0) {
        // Accepts a row only if nothing but blanks and digits, such as a phase number, stands
        // before the name. In " 6 update 3.01" the match is at 2 and the first other character at
        // 3, which fits. In " 8 late update 1.0" the first other character is the l, so a search
        // for update passes over it.
        const auto name = line.find(" " + row + " ");
        if (name == std::string::npos || line.find_first_not_of(" 0123456789") != name + 1)
            continue;
        // Skips the name and the blanks around it; stod then reads the first number and stops at
        // the next blank.
        return std::stod(line.substr(name + row.size() + 2));
    }
    return -1;
}

TEST(FrameProfile, ForeignTimeIsTakenOffItsPhaseInASecondTable) {
    World world;
    auto* burner = world.CreateObject("b")->AddComponent<Burner>();
    burner->ms = 3;
    burner->foreignMs = 2;
    // Lets the component wake and start before collecting begins, so the mean holds ordinary
    // frames only.
    world.Step();
    profile::Start(true, "");
    world.StepFrames(4);
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(profile::Finish(out, error)) << error;
    const std::string table = out.str();
    const std::string own = "less the camera-and-tracker step";
    ASSERT_NE(table.find(own), std::string::npos) << table;
    EXPECT_GE(RowMean(table, "CPU time per phase (ms)", "update"), 3.0) << table;
    const double ownUpdate = RowMean(table, own, "update");
    EXPECT_GE(ownUpdate, 1.0) << table;
    // Own work is 1 ms. The upper bound leaves half a millisecond for overshoot and overhead, yet
    // would catch the 2 ms of foreign time being left in.
    EXPECT_LT(ownUpdate, 1.5) << table;
    EXPECT_GE(RowMean(table, own, "camera+tracker"), 2.0) << table;
    // Expects a row that reads zero; a missing row would give -1.
    EXPECT_EQ(RowMean(table, own, "GL driver"), 0.0) << "no GL counter in this process\n" << table;
    // The frame total must drop by the same 2 ms; the 1.9 leaves room for rounding in the printed
    // figures.
    EXPECT_LT(RowMean(table, own, "frame"),
              RowMean(table, "CPU time per phase (ms)", "frame") - 1.9)
        << table;

    // Nothing charged: one table only.
    burner->foreignMs = 0;
    // Starting again must drop the charges from the first run, or the second table would appear
    // here too.
    profile::Start(true, "");
    world.StepFrames(2);
    std::ostringstream plain;
    ASSERT_TRUE(profile::Finish(plain, error)) << error;
    EXPECT_EQ(plain.str().find("less the"), std::string::npos) << plain.str();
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
        // Events marked M hold metadata, not measurements, so they are skipped before the duration
        // is read.
        if (e.at("ph") == "M") continue;
        ASSERT_EQ(e.at("ph"), "X");
        EXPECT_GE(e.at("dur").get<double>(), 0.0);
        ++byCategory[e.at("cat").get<std::string>()];
        if (e.at("cat") == "phase") phases.insert(e.at("name").get<std::string>());
        if (e.at("cat") == "frame") {
            // Frames must be written in order with distinct starts; beginning at -1 lets the first
            // one start at 0.
            EXPECT_GT(e.at("ts").get<double>(), lastFrameStart);
            lastFrameStart = e.at("ts").get<double>();
        }
    }
    EXPECT_EQ(byCategory["frame"], 3);
    EXPECT_EQ(byCategory["phase"], 3 * 13);
    // The count of 39 alone could come from one phase repeated; the set shows thirteen different
    // names.
    EXPECT_EQ(phases.size(), 13u);
    // The one routine resumes once in each of the three frames.
    EXPECT_EQ(byCategory["routine"], 3);
    fs::remove(file);
}

TEST(FrameProfile, UnwritableTraceFileIsAnError) {
    World world;
    // A folder under a regular file cannot be made, whoever runs the test.
    const fs::path file = TempFile("korvel_plain_file");
    // The temporary stream closes at the end of this statement, so the file exists before
    // profiling starts.
    std::ofstream(file) << "x";
    profile::Start(false, (file / "trace.json").string());
    world.Step();
    std::ostringstream out;
    std::string error;
    // The error is reported by Finish, and its text must name the path so that the user can tell
    // which file failed.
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
