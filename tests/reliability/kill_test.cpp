// Processes killed with SIGKILL at random moments: while the stored preferences and the app's
// settings are rewritten (none may be torn), and while the analytics queue is being sent (every
// event arrives, resends only as the same insert_id). Short counts by default;
// KORVEL_RELIABILITY_FULL=1 runs 1,000 preference kills, 1,000 settings kills and 1,000 events
// through 20 killed senders.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/folders.h"
#include "engine/io/prefs.h"
#include "engine/net/web_request.h"
#include "korvel/util/app_settings.h"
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

// A store the killed child rewrites: its file, and the child's two writes per step, a long
// record and then the counter it belongs to.
struct KilledStore {
    const char* file;
    void (*setRecord)(const std::string& record);
    void (*setCounter)(int counter);
    // The counter as the store keeps it (the settings store keeps decimal text).
    std::optional<int> (*counterOf)(const nlohmann::json& value);
};

const KilledStore kPreferences{engine::Prefs::kFileName,
                               [](const std::string& r) { engine::Prefs::SetString("record", r); },
                               [](int c) { engine::Prefs::SetInt("counter", c); },
                               [](const nlohmann::json& v) -> std::optional<int> {
                                   if (!v.is_number_integer()) return std::nullopt;
                                   return v.get<int>();
                               }};

const KilledStore kSettings{
    korvel::AppSettings::settingsFile,
    [](const std::string& r) { korvel::AppSettings::SetString("record", r); },
    [](int c) { korvel::AppSettings::SetInt("counter", c); },
    [](const nlohmann::json& v) -> std::optional<int> {
        if (!v.is_string()) return std::nullopt;
        const std::string text = v.get<std::string>();
        int out = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
        return out;
    }};

// Writes from `from` on until killed; one byte on `ready` once the first record is on disk, so
// the kill lands among this child's writes and not before it got going (a loaded machine can
// take longer than the random delay just to start the child).
[[noreturn]] void WriteForever(const KilledStore& store, const fs::path& folder, int from,
                               int ready) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    engine::Log::ClearSinks();
    engine::Folders::SetPersistentDataPath(folder);
    engine::Prefs::Reload();
    for (int counter = from;; ++counter) {
        store.setRecord(Record(counter));
        if (counter == from) {
            const char byte = 1;
            (void)!::write(ready, &byte, 1);
            ::close(ready);
        }
        store.setCounter(counter);
    }
}

bool WaitReadable(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(timeout.count())) == 1;
}

// Kills a writer of `store` `kills` times at random moments. After each kill the file must hold
// one of the states the writer produces: {record n, counter n}, {record n+1, counter n} between
// the two writes of a step, or, in a fresh folder only, {record 0} before the first counter.
void KillWhileWriting(const KilledStore& store, int kills, const char* label) {
    engine::testing::TempFolder folder;
    const fs::path file = folder.path() / store.file;
    std::mt19937 rng(1000);
    std::uniform_int_distribution<int> delayUs(0, 20000);
    int last = -1, torn = 0, killedMidRun = 0, beforeFirstCounter = 0;
    for (int round = 0; round < kills; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            WriteForever(store, folder.path(), last + 1, ready[1]);
        }
        ::close(ready[1]);
        const bool started = WaitReadable(ready[0], 10s);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started) << "round " << round << ": the writer never wrote";
        killedMidRun += WIFSIGNALED(status) ? 1 : 0;

        std::string text;
        ASSERT_TRUE(engine::ReadWholeFile(file, text));
        const auto doc = nlohmann::json::parse(text, nullptr, false);
        const bool hasRecord =
            doc.is_object() && doc.contains("record") && doc["record"].is_string();
        const std::optional<int> counter =
            hasRecord && doc.contains("counter") ? store.counterOf(doc["counter"]) : std::nullopt;
        if (hasRecord && !doc.contains("counter") && last == -1 && doc["record"] == Record(0)) {
            ++beforeFirstCounter;  // killed between the very first two writes
            continue;
        }
        if (!counter) {
            ++torn;
            ADD_FAILURE() << "round " << round << ": torn file: " << text.substr(0, 60);
            continue;
        }
        const std::string record = doc["record"].get<std::string>();
        EXPECT_TRUE(record == Record(*counter) || record == Record(*counter + 1))
            << "round " << round;
        EXPECT_GE(*counter, last) << "round " << round << ": a completed write was lost";
        last = *counter;
    }
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos);
    std::printf(
        "[ kills    ] %s: %d kills (%d inside the writer, %d before the first counter), %d torn, "
        "last counter %d\n",
        label, kills, killedMidRun, beforeFirstCounter, torn, last);
}

TEST(Kills, PreferenceWritesAreNeverTorn) {
    KillWhileWriting(kPreferences, Full() ? 1000 : 50, "preferences");
}

TEST(Kills, SettingsWritesAreNeverTorn) {
    KillWhileWriting(kSettings, Full() ? 1000 : 50, "settings");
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
