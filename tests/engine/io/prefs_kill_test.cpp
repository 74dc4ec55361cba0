// Fault injection: a child process rewrites the stored preferences in a loop and is killed with
// SIGKILL at arbitrary moments. Whatever the moment, the file must load cleanly with either the
// value before the interrupted write or the one after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <thread>

#include "engine/core/log.h"
#include "engine/io/prefs.h"
#include "tests/engine/io/prefs_fixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::PrefsTest;

// A large record that names its own counter, so a torn or mixed write cannot pass as valid.
std::string Record(int counter) {
    std::string text = "record-" + std::to_string(counter) + ":";
    text.append(48 * 1024, static_cast<char>('a' + counter % 26));
    return text + ":end";
}

[[noreturn]] void WriteForever(int from) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    Log::ClearSinks();
    for (int counter = from; counter < from + 100000; ++counter) {
        Prefs::SetString("record", Record(counter));
        Prefs::SetInt("counter", counter);
    }
    ::_exit(0);
}

TEST_F(PrefsTest, SurvivesAWriterKilledAtAnyMoment) {
    std::mt19937 rng(20240611);  // fixed: the same kill delays every run
    std::uniform_int_distribution<int> delayUs(0, 15000);
    int lastCounter = -1;
    for (int round = 0; round < 12; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) WriteForever(lastCounter + 1);

        // Let the child reach its writing loop, then kill it somewhere inside a write.
        const auto started = std::chrono::steady_clock::now();
        while (!fs::exists(File()) &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(10)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";

        ScopedLogCapture log;
        Prefs::Reload();
        ASSERT_TRUE(Prefs::HasKey("record")) << "round " << round;
        EXPECT_EQ(log.Count(LogType::Warning), 0u) << "round " << round;
        EXPECT_EQ(log.Count(LogType::Error), 0u) << "round " << round;
        // The record is always written first: it is the counter's value or the one after it.
        const int counter = Prefs::GetInt("counter", lastCounter);
        const std::string record = Prefs::GetString("record");
        EXPECT_TRUE(record == Record(counter) || record == Record(counter + 1))
            << "round " << round << ": counter " << counter << ", record " << record.substr(0, 20);
        EXPECT_GE(counter, lastCounter) << "a completed write was lost";
        lastCounter = counter;
    }
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos);
    }
}

}  // namespace
}  // namespace engine
