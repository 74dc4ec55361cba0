// The analytics queue and sender under failing SQLite steps and commits and failing transfers:
// each of those calls fails in turn while events are tracked and sent. Every failure is logged,
// the client goes on, and after a restart with working disk and network every event that was
// queued reaches the service (a resend is recognisable by its insert_id).
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "engine/core/log.h"
#include "engine/net/web_request.h"
#include "platform/analytics/analytics.h"
#include "tests/reliability/fault_loop.h"
#include "tests/support/https_server/https_server.h"

namespace {

using namespace std::chrono_literals;
using engine::fault::Op;
using korvel::testing::HttpsServer;

class NoWait : public platform::analytics::Sleeper {
  public:
    bool SleepFor(std::chrono::milliseconds) override { return true; }
    void Wake() override {}
};

constexpr int kEvents = 12;

class AnalyticsFaults : public ::testing::TestWithParam<Op> {
  protected:
    void SetUp() override { engine::net::SetCaFile(korvel::testing::Pki().caCert.string()); }
    void TearDown() override { engine::net::SetCaFile(""); }
};

TEST_P(AnalyticsFaults, EveryFailureIsLoggedAndEveryQueuedEventArrives) {
    HttpsServer server;
    int round = 0;
    const int runs = reliability::ForEveryFault(GetParam(), [&](const reliability::FaultRun& run) {
        const auto folder = std::filesystem::temp_directory_path() /
                            ("korvel-analytics-faults-" + std::to_string(::getpid()) + "-" +
                             std::to_string(++round));
        std::filesystem::remove_all(folder);
        const std::size_t before = server.RequestsTo("/analytics").size();
        platform::analytics::Config config;
        config.dataFolder = folder;
        config.endpoint = server.BaseUrl() + "/analytics";
        config.batchSize = 5;
        config.sleeper = std::make_shared<NoWait>();
        config.requestTimeout = 5s;
        engine::ScopedLogCapture log;
        std::size_t lost = 0;
        {
            platform::analytics::Client client(config);
            for (int i = 0; i < kEvents; ++i) client.Track("e" + std::to_string(i));
            // Transient faults clear by themselves; persistent ones keep the sender failing.
            if (!run.persistent)
                EXPECT_TRUE(client.WaitUntilSent(10s)) << run.Name();
            else
                client.WaitUntilSent(300ms);
            lost = log.Count(engine::LogType::Error, "could not queue");
        }
        if (engine::fault::Injected(run.op) > 0) {
            EXPECT_GT(log.Count(engine::LogType::Error) + log.Count(engine::LogType::Warning), 0u)
                << run.Name() << ": a failure must be logged";
        }
        // The disk and network work again: a restarted client sends what is still queued.
        engine::fault::Disarm();
        {
            platform::analytics::Client client(config);
            EXPECT_TRUE(client.WaitUntilSent(10s)) << run.Name();
        }
        std::map<std::string, std::set<std::string>> idsByEvent;
        const auto requests = server.RequestsTo("/analytics");
        for (std::size_t r = before; r < requests.size(); ++r) {
            const auto batch = nlohmann::json::parse(requests[r].body);
            for (const auto& e : batch["events"])
                idsByEvent[e["event"].get<std::string>()].insert(e["insert_id"].get<std::string>());
        }
        for (const auto& [name, ids] : idsByEvent)
            EXPECT_EQ(ids.size(), 1u)
                << run.Name() << ": " << name << " arrived as different events";
        EXPECT_EQ(idsByEvent.size() + lost, static_cast<std::size_t>(kEvents))
            << run.Name() << ": an event neither arrived nor was reported lost";
        std::filesystem::remove_all(folder);
        return !::testing::Test::HasFailure();
    });
    EXPECT_GT(runs, 0);
}

INSTANTIATE_TEST_SUITE_P(QueueAndSender, AnalyticsFaults,
                         ::testing::Values(Op::SqliteStep, Op::SqliteCommit, Op::CurlPerform),
                         [](const auto& info) {
                             return std::string(engine::fault::Name(info.param));
                         });

}  // namespace
