// Processes killed with SIGKILL at random moments: while the stored preferences are rewritten
// (none may be torn), and while the analytics queue is being sent (every event arrives, resends
// only as the same insert_id). Short counts by default; KORVEL_RELIABILITY_FULL=1 runs 1,000
// preference kills and 1,000 events through 20 killed senders.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/net/web_request.h"
#include "platform/analytics/analytics.h"
#include "tests/engine/io/temp_folder.h"
#include "tests/support/https_server/https_server.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool Full() {
    const char* full = std::getenv("KORVEL_RELIABILITY_FULL");
    return full && std::string(full) == "1";
}

std::string Record(int counter) {
    std::string text = "record-" + std::to_string(counter) + ":";
    text.append(8 * 1024, static_cast<char>('a' + counter % 26));
    return text + ":end";
}

[[noreturn]] void WritePrefsForever(const fs::path& folder, int from) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    engine::Log::ClearSinks();
    engine::Folders::SetPersistentDataPath(folder);
    engine::Prefs::Reload();
    for (int counter = from;; ++counter) {
        engine::Prefs::SetString("record", Record(counter));
        engine::Prefs::SetInt("counter", counter);
    }
}

TEST(Kills, PreferenceWritesAreNeverTorn) {
    const int kills = Full() ? 1000 : 50;
    engine::testing::TempFolder folder;
    const fs::path file = folder.path() / engine::Prefs::kFileName;
    std::mt19937 rng(1000);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    int last = -1, torn = 0, killedMidRun = 0;
    for (int round = 0; round < kills; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) WritePrefsForever(folder.path(), last + 1);
        const auto started = std::chrono::steady_clock::now();
        while (!fs::exists(file) && std::chrono::steady_clock::now() - started < 10s)
            std::this_thread::sleep_for(100us);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        killedMidRun += WIFSIGNALED(status) ? 1 : 0;

        std::string text;
        ASSERT_TRUE(engine::ReadWholeFile(file, text));
        const auto doc = nlohmann::json::parse(text, nullptr, false);
        if (!doc.is_object() || !doc.contains("record") || !doc.contains("counter")) {
            ++torn;
            ADD_FAILURE() << "round " << round << ": torn file: " << text.substr(0, 60);
            continue;
        }
        const int counter = doc["counter"].get<int>();
        const std::string record = doc["record"].get<std::string>();
        EXPECT_TRUE(record == Record(counter) || record == Record(counter + 1))
            << "round " << round;
        EXPECT_GE(counter, last) << "round " << round << ": a completed write was lost";
        last = counter;
    }
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos);
    std::printf(
        "[ kills    ] preferences: %d kills (%d inside the writer), %d torn, last counter %d\n",
        kills, killedMidRun, torn, last);
}

// The killed sender: a child process that sends the queue (re-executed test binary, so the child
// starts clean instead of inheriting the parent's server threads).
TEST(KillChild, SendAnalytics) {
    const char* folder = std::getenv("KORVEL_KILL_FOLDER");
    const char* endpoint = std::getenv("KORVEL_KILL_ENDPOINT");
    if (!folder || !endpoint || !std::getenv("KORVEL_KILL_CA"))
        GTEST_SKIP() << "only run as the killed child";
    engine::Log::ClearSinks();
    engine::net::SetCaFile(std::getenv("KORVEL_KILL_CA"));
    platform::analytics::Config c;
    c.dataFolder = folder;
    c.endpoint = endpoint;
    c.requestTimeout = 5s;
    auto* client = new platform::analytics::Client(c);  // never destroyed: the process is killed
    (void)client;
    for (;;) std::this_thread::sleep_for(1s);
}

pid_t StartSender(const fs::path& folder, const std::string& endpoint) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::setenv("KORVEL_KILL_FOLDER", folder.c_str(), 1);
    ::setenv("KORVEL_KILL_ENDPOINT", endpoint.c_str(), 1);
    ::setenv("KORVEL_KILL_CA", korvel::testing::Pki().caCert.c_str(), 1);
    ::execl("/proc/self/exe", "kill_child", "--gtest_filter=KillChild.SendAnalytics", nullptr);
    ::_exit(127);
}

TEST(Kills, QueuedAnalyticsArriveThroughKilledSenders) {
    const int events = Full() ? 1000 : 200;
    const int kills = Full() ? 20 : 5;
    engine::testing::TempFolder folder;
    {
        platform::analytics::Config offline;
        offline.dataFolder = folder.path();
        offline.startSender = false;
        platform::analytics::Client client(offline);
        for (int i = 0; i < events; ++i) client.Track("e" + std::to_string(i));
        ASSERT_EQ(client.PendingCount(), static_cast<std::size_t>(events));
    }
    engine::net::SetCaFile(korvel::testing::Pki().caCert.string());
    korvel::testing::HttpsServer server;
    server.SetDelay(15ms);  // slow enough that kills land mid-batch
    const std::string endpoint = server.BaseUrl() + "/analytics";
    std::mt19937 rng(20);
    std::uniform_int_distribution<int> delayMs(0, 40);
    (void)korvel::testing::Pki();  // made before forking
    for (int k = 0; k < kills; ++k) {
        // Killed a random moment after its first batch reached the service.
        const std::size_t before = server.RequestsTo("/analytics").size();
        const pid_t child = StartSender(folder.path(), endpoint);
        ASSERT_GT(child, 0);
        // (Once everything is sent, no batch comes: the idle sender is killed after the wait.)
        server.WaitForRequests("/analytics", before + 1, 2s);
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "kill " << k;
    }
    const std::size_t duringKills = server.RequestsTo("/analytics").size();
    server.SetDelay(0ms);
    {
        platform::analytics::Config online;
        online.dataFolder = folder.path();
        online.endpoint = endpoint;
        platform::analytics::Client client(online);
        ASSERT_TRUE(client.WaitUntilSent(60s));
    }
    std::map<std::string, std::set<std::string>> ids;
    std::size_t received = 0;
    for (const auto& request : server.RequestsTo("/analytics")) {
        const auto batch = nlohmann::json::parse(request.body);
        for (const auto& e : batch["events"]) {
            ids[e["event"].get<std::string>()].insert(e["insert_id"].get<std::string>());
            ++received;
        }
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(events)) << "every event arrives";
    for (const auto& [name, set] : ids)
        EXPECT_EQ(set.size(), 1u) << name << " resent as a new event";
    std::printf(
        "[ kills    ] analytics: %d events, %d senders killed (%zu batches before the last "
        "sender), %zu received, %zu duplicates by insert_id\n",
        events, kills, duringKills, received, received - ids.size());
    engine::net::SetCaFile("");
}

}  // namespace
