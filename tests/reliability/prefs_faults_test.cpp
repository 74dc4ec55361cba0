// Stored preferences under failing file operations: every write of a change sequence sees each
// of its file calls fail in turn. Each failure is logged, the app keeps the values in memory, the
// file on disk is always one whole earlier state, and once the disk works again one save puts the
// latest state on disk.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "tests/engine/io/temp_folder.h"
#include "tests/reliability/fault_loop.h"

namespace {

using engine::Prefs;
using engine::fault::Op;
using nlohmann::json;

// The states the file may hold, in order: before the scenario and after each change.
std::vector<json> States() {
    std::vector<json> s;
    json v = {{"kept", "from before"}};
    s.push_back(v);
    v["age"] = 21;
    s.push_back(v);
    v["name"] = "value";
    s.push_back(v);
    v.erase("kept");
    s.push_back(v);
    v["big"] = std::string(100000, 'x');  // several write calls
    s.push_back(v);
    return s;
}

void Changes() {
    Prefs::SetInt("age", 21);
    Prefs::SetString("name", "value");
    Prefs::DeleteKey("kept");
    Prefs::SetString("big", std::string(100000, 'x'));
}

json InMemory() {
    json v = json::object();
    for (const char* key : {"kept", "age", "name", "big"}) {
        if (!Prefs::HasKey(key)) continue;
        if (std::string(key) == "age")
            v[key] = Prefs::GetInt(key);
        else
            v[key] = Prefs::GetString(key);
    }
    return v;
}

class PrefsFaults : public ::testing::TestWithParam<Op> {};

TEST_P(PrefsFaults, EveryFailureIsLoggedAndNoCommittedStateIsLost) {
    const auto states = States();
    const int runs = reliability::ForEveryFault(GetParam(), [&](const reliability::FaultRun& run) {
        engine::testing::TempFolder folder;
        const auto file = folder.path() / Prefs::kFileName;
        engine::testing::WriteFile(file, states.front().dump());
        engine::Folders::SetPersistentDataPath(folder.path());
        Prefs::Reload();
        engine::ScopedLogCapture log;
        Changes();
        const auto injected = engine::fault::Injected(run.op);
        const auto errors = log.Count(engine::LogType::Error, "Prefs");
        EXPECT_EQ(injected > 0, errors > 0)
            << run.Name() << ": a failure must be logged, and only then";
        EXPECT_EQ(InMemory(), states.back())
            << run.Name() << ": the running app keeps every change";
        const json onDisk = json::parse(engine::testing::ReadFile(file), nullptr, false);
        bool known = false;
        for (const auto& s : states) known = known || onDisk == s;
        EXPECT_TRUE(known) << run.Name()
                           << ": the file holds no whole state: " << onDisk.dump().substr(0, 80);
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp")) << run.Name();
        // The disk works again: one save (or the next change) brings the file up to date,
        // unless the first read failed, which keeps the file as it was rather than overwrite it.
        engine::fault::Disarm();
        const bool readFailed = run.op == Op::FileOpen && run.n == 1;
        EXPECT_EQ(Prefs::Save(), !readFailed) << run.Name();
        Prefs::Reload();
        EXPECT_EQ(InMemory(), readFailed ? states.front() : states.back()) << run.Name();
        engine::Folders::SetPersistentDataPath(folder.path() / "after");
        return !::testing::Test::HasFailure();
    });
    EXPECT_GT(runs, 0);
}

INSTANTIATE_TEST_SUITE_P(FileOperations, PrefsFaults,
                         ::testing::Values(Op::FileOpen, Op::FileWrite, Op::FileSync,
                                           Op::FileRename),
                         [](const auto& info) {
                             return std::string(engine::fault::Name(info.param));
                         });

}  // namespace
