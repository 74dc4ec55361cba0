#include "platform/analytics/analytics.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <thread>

#include "engine/core/log.h"
#include "engine/net/web_request.h"
#include "tests/support/https_server/https_server.h"

namespace {

using namespace std::chrono_literals;
using korvel::testing::HttpsServer;
using korvel::testing::Reply;
using platform::analytics::Backoff;
using platform::analytics::Client;
using platform::analytics::Config;

// Records each wait and returns at once.
class RecordingSleeper : public platform::analytics::Sleeper {
  public:
    bool SleepFor(std::chrono::milliseconds delay) override {
        std::lock_guard lock(mutex);
        delays.push_back(delay);
        return true;
    }
    void Wake() override {}
    std::vector<std::chrono::milliseconds> Delays() {
        std::lock_guard lock(mutex);
        return delays;
    }
    std::mutex mutex;
    std::vector<std::chrono::milliseconds> delays;
};

class AnalyticsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        folder = std::filesystem::temp_directory_path() /
                 ("korvel-analytics-" + std::to_string(rd()) + std::to_string(rd()));
        engine::net::SetCaFile(korvel::testing::Pki().caCert.string());
    }
    void TearDown() override {
        engine::net::SetCaFile("");
        std::filesystem::remove_all(folder);
    }
    Config Offline() {
        Config c;
        c.dataFolder = folder;
        c.startSender = false;
        return c;
    }
    Config Online(const HttpsServer& server) {
        Config c;
        c.dataFolder = folder;
        c.endpoint = server.BaseUrl() + "/analytics";
        c.token = "secret-project-token";
        c.sleeper = sleeper;
        c.jitterSeed = 7;
        c.requestTimeout = 5s;
        return c;
    }
    // Every event the server received, in arrival order.
    static std::vector<nlohmann::json> Events(const HttpsServer& server) {
        std::vector<nlohmann::json> out;
        for (const auto& r : server.RequestsTo("/analytics")) {
            auto doc = nlohmann::json::parse(r.body);
            for (auto& e : doc["events"]) out.push_back(e);
        }
        return out;
    }
    std::filesystem::path folder;
    std::shared_ptr<RecordingSleeper> sleeper = std::make_shared<RecordingSleeper>();
};

TEST(AnalyticsBackoff, GrowsOneEightThirtyTwoThenCapsWithBoundedJitter) {
    const long long want[] = {1, 8, 32, 128, 300, 300, 300};
    Backoff backoff(42);
    for (int i = 0; i < 7; ++i) {
        const auto base = Backoff::BaseDelay(i + 1);
        EXPECT_EQ(base, std::chrono::seconds(want[i])) << "failure " << i + 1;
        const auto d = backoff.Delay(i + 1);
        EXPECT_GE(d, base);
        EXPECT_LE(d.count(), static_cast<long long>(static_cast<double>(base.count()) * 1.2));
    }
    EXPECT_EQ(Config{}.maxQueued, 10000u);
    EXPECT_EQ(Config{}.batchSize, 50u);
}

struct RetryAfterCase {
    const char* name;
    const char* value;
    long long expectedMs;  // -1: unreadable
};

class RetryAfterTest : public ::testing::TestWithParam<RetryAfterCase> {};

TEST_P(RetryAfterTest, ReadsSecondsAndDates) {
    // Fixed "now": Sun, 06 Nov 1994 08:49:37 GMT.
    const auto now = std::chrono::system_clock::from_time_t(784111777);
    auto got = platform::analytics::ParseRetryAfter(GetParam().value, now);
    if (GetParam().expectedMs < 0) {
        EXPECT_FALSE(got.has_value());
    } else {
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->count(), GetParam().expectedMs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, RetryAfterTest,
    ::testing::Values(RetryAfterCase{"Seconds", "120", 120000}, RetryAfterCase{"Zero", "0", 0},
                      RetryAfterCase{"Padded", " 5 ", 5000},
                      RetryAfterCase{"HugeIsCapped", "99999999999999", 3600000},
                      RetryAfterCase{"Date", "Sun, 06 Nov 1994 08:50:07 GMT", 30000},
                      RetryAfterCase{"PastDate", "Sun, 06 Nov 1994 08:00:00 GMT", 0},
                      RetryAfterCase{"Negative", "-5", -1}, RetryAfterCase{"Garbage", "soon", -1},
                      RetryAfterCase{"Empty", "", -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnalyticsTest, WithoutEndpointEventsStayQueuedAcrossRuns) {
    {
        Config c = Offline();
        c.startSender = true;  // a sender with no endpoint must keep everything
        Client client(c);
        client.Identify("device-1");
        client.Track("Start up", {{"Operating System", "Android"}});
        client.Track("Initial Startup");
        client.Track("Age Verification", {{"Age Check", "PAss"}, {"Age", "30"}});
        client.Flush();
    }
    Client again(Offline());
    auto pending = again.Pending();
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(again.DistinctId(), "device-1");
    EXPECT_EQ(pending[0].name, "Start up");
    EXPECT_EQ(pending[0].distinctId, "device-1");
    EXPECT_FALSE(pending[1].properties.has_value()) << "no properties is not an empty set";
    platform::analytics::Properties want{{"Age Check", "PAss"}, {"Age", "30"}};
    EXPECT_EQ(pending[2].properties, want);
    EXPECT_LT(pending[0].seq, pending[1].seq);
    EXPECT_NE(pending[0].insertId, pending[1].insertId);
}

TEST_F(AnalyticsTest, QueueCapDropsOldestAndCountsThem) {
    Config c = Offline();
    c.maxQueued = 10;
    {
        Client client(c);
        for (int i = 0; i < 15; ++i) client.Track("e" + std::to_string(i));
        EXPECT_EQ(client.PendingCount(), 10u);
    }
    Client again(c);
    auto pending = again.Pending();
    ASSERT_EQ(pending.size(), 10u);
    EXPECT_EQ(pending.front().name, "e5");
    EXPECT_EQ(pending.back().name, "e14");
    EXPECT_EQ(again.DroppedCount(), 5);
}

TEST_F(AnalyticsTest, SendsBatchesOfAtMostFiftyInOrderWithTheToken) {
    {
        Client offline(Offline());
        for (int i = 0; i < 120; ++i) offline.Track("e" + std::to_string(i));
    }
    HttpsServer server;
    engine::ScopedLogCapture log;
    Client client(Online(server));
    ASSERT_TRUE(client.WaitUntilSent(10s));
    auto posts = server.RequestsTo("/analytics");
    ASSERT_EQ(posts.size(), 3u);
    std::vector<std::size_t> sizes;
    for (auto& p : posts) sizes.push_back(nlohmann::json::parse(p.body)["events"].size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{50, 50, 20}));
    EXPECT_EQ(posts[0].Header("Authorization"), "Bearer secret-project-token");
    auto events = Events(server);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(events[i]["event"], "e" + std::to_string(i));
    EXPECT_FALSE(log.Contains("secret-project-token"));
    EXPECT_EQ(client.SentCount(), 120);
}

TEST_F(AnalyticsTest, EventJsonKeepsPropertyOrderAndOmitsMissingProperties) {
    HttpsServer server;
    Client client(Online(server));
    client.Track("Wine Tracked", {{"Type", "Merlot"}, {"b", ""}, {"a", "z"}});
    client.Track("App Shared");
    ASSERT_TRUE(client.WaitUntilSent(10s));
    auto events = Events(server);
    ASSERT_EQ(events.size(), 2u);
    auto props = nlohmann::ordered_json::parse(
        server.RequestsTo("/analytics")[0].body)["events"][0]["properties"];
    std::vector<std::string> keys;
    for (auto it = props.begin(); it != props.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"Type", "b", "a"}));
    EXPECT_FALSE(events[1].contains("properties"));
}

TEST_F(AnalyticsTest, RetriesServerErrorsAndHonoursRetryAfterInOrder) {
    HttpsServer server;
    server.ScriptAnalytics({Reply{500, "", {}}, Reply{429, "", {{"Retry-After", "7"}}},
                            Reply{502, "", {}}, Reply{503, "", {}}, Reply{504, "", {}},
                            Reply{500, "", {}}});
    Client client(Online(server));
    client.Track("e");
    ASSERT_TRUE(client.WaitUntilSent(10s));
    auto delays = sleeper->Delays();
    ASSERT_EQ(delays.size(), 6u);
    const long long base[] = {1000, -1, 32000, 128000, 300000, 300000};
    for (int i = 0; i < 6; ++i) {
        if (base[i] < 0) {
            EXPECT_EQ(delays[i].count(), 7000) << "Retry-After replaces the backoff";
            continue;
        }
        EXPECT_GE(delays[i].count(), base[i]) << i;
        EXPECT_LE(delays[i].count(), base[i] * 12 / 10) << i;
    }
    EXPECT_EQ(Events(server).size(), 7u) << "the same batch was resent until accepted";
}

TEST_F(AnalyticsTest, NetworkErrorsAreRetriedUntilTheServiceAnswers) {
    Config c = Online(HttpsServer());  // the server is gone at once: its port refuses
    c.endpoint =
        "https://127.0.0.1:" + std::to_string(korvel::testing::UnusedPort()) + "/analytics";
    Client client(c);
    client.Track("e");
    for (int i = 0; i < 200 && sleeper->Delays().size() < 3; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_GE(sleeper->Delays().size(), 3u);
    EXPECT_EQ(client.PendingCount(), 1u) << "nothing is lost while offline";
}

TEST_F(AnalyticsTest, OtherClientErrorDropsTheBatchAndLogsIt) {
    HttpsServer server;
    server.ScriptAnalytics({Reply{400, "bad", {}}});
    engine::ScopedLogCapture log;
    Client client(Online(server));
    client.Track("refused");
    ASSERT_TRUE(client.WaitUntilSent(10s));
    client.Track("next");
    ASSERT_TRUE(client.WaitUntilSent(10s));
    EXPECT_EQ(log.Count(engine::LogType::Error, "refused a batch of 1 events (400)"), 1u);
    EXPECT_TRUE(sleeper->Delays().empty()) << "a 4xx other than 429 is not retried";
    auto events = Events(server);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["event"], "next");
}

TEST_F(AnalyticsTest, EventsSurviveAKillAndArriveOnceWhenTheEndpointIsBack) {
    const std::uint16_t deadPort = korvel::testing::UnusedPort();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Config c;
        c.dataFolder = folder;
        c.endpoint = "https://127.0.0.1:" + std::to_string(deadPort) + "/analytics";
        auto* client = new Client(c);  // never destroyed: the process is killed
        for (int i = 0; i < 20; ++i) client->Track("e" + std::to_string(i));
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    HttpsServer server;
    Client client(Online(server));
    ASSERT_TRUE(client.WaitUntilSent(10s));
    auto events = Events(server);
    ASSERT_EQ(events.size(), 20u);
    std::set<std::string> ids;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(events[i]["event"], "e" + std::to_string(i));
        ids.insert(events[i]["insert_id"].get<std::string>());
    }
    EXPECT_EQ(ids.size(), 20u);
    EXPECT_EQ(client.PendingCount(), 0u);
}

TEST_F(AnalyticsTest, TrackingFromFourThreadsLosesNothing) {
    Client client(Offline());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&client, t] {
            for (int i = 0; i < 100; ++i)
                client.Track("analytics", {{"received", std::to_string(t * 1000 + i)}});
        });
    for (auto& th : threads) th.join();
    auto pending = client.Pending();
    ASSERT_EQ(pending.size(), 400u);
    std::set<std::string> values;
    for (auto& e : pending) values.insert((*e.properties)[0].second);
    EXPECT_EQ(values.size(), 400u);
}

TEST_F(AnalyticsTest, ProcessWideClientKeepsEventsTrackedBeforeStart) {
    platform::analytics::Stop();
    platform::analytics::Identify("early-id");
    platform::analytics::Track("Initial Startup");
    platform::analytics::Start(Offline());
    platform::analytics::Track("Start up", {{"Operating System", "Android"}});
    auto pending = platform::analytics::Instance()->Pending();
    platform::analytics::Stop();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].name, "Initial Startup");
    EXPECT_EQ(pending[0].distinctId, "early-id");
}

TEST_F(AnalyticsTest, UnwritableFolderLogsAndKeepsRunning) {
    engine::ScopedLogCapture log;
    Config c = Offline();
    c.dataFolder = "/proc/korvel-not-writable";
    Client client(c);
    EXPECT_FALSE(client.ok());
    client.Track("e");
    EXPECT_EQ(client.PendingCount(), 0u);
    EXPECT_GE(log.Count(engine::LogType::Error, "Analytics"), 1u);
}

}  // namespace

TEST_F(AnalyticsTest, AnEventQueuedWhileTheSenderFindsTheQueueEmptyIsNotTakenForAReadFailure) {
    // Each event is queued the moment the previous batch is removed, when the sender is about
    // to look at an empty queue: an empty look is not an error, so nothing waits or backs off.
    HttpsServer server;
    Client client(Online(server));
    constexpr int kRounds = 300;
    for (int i = 0; i < kRounds; ++i) {
        client.Track("e" + std::to_string(i));
        for (int spin = 0; client.SentCount() <= i && spin < 100000; ++spin)
            std::this_thread::yield();
    }
    ASSERT_TRUE(client.WaitUntilSent(10s));
    EXPECT_EQ(client.SentCount(), kRounds);
    EXPECT_TRUE(sleeper->Delays().empty()) << sleeper->Delays().size() << " pauses";
}
