// Analytics: events per second tracked from four threads into the durable queue.
// Push: messages per second accepted by the loopback endpoint and delivered to a listener.
// Each reports the process's peak resident memory (MiB) as a counter.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "engine/core/log.h"
#include "platform/analytics/analytics.h"
#include "platform/push/client.h"

namespace {

// Four benchmarks run in one process: two time the platform's analytics queue and push endpoint,
// and two time a plain counterpart, a SQLite insert and a bare HTTP server, for comparison. Those
// that write to disk take a new, randomly suffixed folder under the system's temporary directory,
// so leftovers of another run don't mix in, and delete it at the end. Setup and teardown sit
// outside the timed loops, and the totals become rates when the library divides them by the
// elapsed time.
std::filesystem::path FreshFolder(const char* what) {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               (std::string("korvel-bench-") + what + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Linux gives ru_maxrss in KiB, so 51200 becomes 50 MiB. The mark covers the whole process and
// never falls, so a benchmark that runs later also reports a higher peak reached by an earlier
// one.
double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// One client is shared by all four threads. They are started and joined inside the iteration, so
// thread start-up is part of the measured time.
void BM_AnalyticsTrackFourThreads(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogType::Error);
    const auto folder = FreshFolder("analytics");
    platform::analytics::Config config;
    config.dataFolder = folder;
    config.startSender = false;
    // Nothing here empties the queue between iterations. With the registered argument of 250 it
    // gains 4 * 250 = 1000 events each time, so a million leaves room for 1000 iterations.
    config.maxQueued = 1000000;
    platform::analytics::Client client(config);
    const int perThread = static_cast<int>(state.range(0));
    std::int64_t total = 0;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&client, perThread, t] {
                for (int i = 0; i < perThread; ++i)
                    client.Track("Scene Watched",
                                 {{"Scene", "Chesapeake Bay"}, {"thread", std::to_string(t)}});
            });
        for (auto& th : threads) th.join();
        total += 4 * perThread;
    }
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = PeakMiB();
    std::filesystem::remove_all(folder);
}
// Real time has to be the divisor of the rate: the benchmark's own thread mostly waits in join, so
// its CPU time would be far too small and would inflate events per second.
BENCHMARK(BM_AnalyticsTrackFourThreads)->Arg(250)->Unit(benchmark::kMillisecond)->UseRealTime();

// A single client posts one message after another, so the rate is that of sequential round trips.
// Timing ends with the last reply; delivery is checked afterwards.
void BM_PushAcceptedOnLoopback(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogType::Error);
    const auto folder = FreshFolder("push");
    // The token file and the port are read further down, so the endpoint has to be configured
    // before them.
    platform::push::Client::Configure(
        {folder, 0, true, platform::push::DependencyStatus::Available});
    std::atomic<std::int64_t> delivered{0};
    platform::push::Client::AddMessageListener(
        [&](const platform::push::Message&) { ++delivered; });
    std::string token;
    std::ifstream(platform::push::Client::TokenFile()) >> token;
    httplib::Client http("127.0.0.1", platform::push::Client::Port());
    http.set_keep_alive(true);
    http.set_tcp_nodelay(true);
    const httplib::Headers headers{{platform::push::kTokenHeader, token}};
    const std::string payload =
        R"({"id":"b","notification":{"title":"Holiday tips","body":"Open the app"},)"
        R"("data":{"launch-holiday-tips":"","show-page":"AboutPage"}})";
    std::int64_t sent = 0;
    for (auto _ : state) {
        auto res = http.Post(platform::push::kMessagePath, headers, payload, "application/json");
        if (!res || res->status != 200) state.SkipWithError("endpoint refused a message");
        ++sent;
    }
    // A 200 reply shows only that a message was accepted, so pending deliveries are waited for
    // before comparing. After 5000 posts the listener must have counted exactly 5000; a lost or a
    // repeated message fails the run.
    platform::push::Client::WaitIdle();
    if (delivered != sent) state.SkipWithError("not every accepted message was delivered");
    state.counters["messages/s"] =
        benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = PeakMiB();
    // The listener refers to a local counter, so the endpoint is shut down before that counter
    // goes out of scope and before its folder is deleted.
    platform::push::Client::Shutdown();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_PushAcceptedOnLoopback)->UseRealTime();

// Reference: the same four threads doing a bare SQLite insert, one transaction each, in WAL mode.
void BM_ReferenceSqliteInsertFourThreads(benchmark::State& state) {
    const auto folder = FreshFolder("sqlite");
    sqlite3* db = nullptr;
    sqlite3_open((folder / "ref.db").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE e(seq INTEGER PRIMARY KEY, name TEXT, props TEXT);",
                 nullptr, nullptr, nullptr);
    std::mutex mutex;
    const int perThread = static_cast<int>(state.range(0));
    std::int64_t total = 0;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < perThread; ++i) {
                    // All threads use one connection, and a transaction belongs to the connection.
                    // The lock therefore spans BEGIN to COMMIT; a second BEGIN inside an open
                    // transaction would be an error.
                    std::lock_guard lock(mutex);
                    sqlite3_exec(db,
                                 "BEGIN; INSERT INTO e(name, props) VALUES('Scene Watched',"
                                 " '[[\"Scene\",\"Chesapeake Bay\"]]'); COMMIT;",
                                 nullptr, nullptr, nullptr);
                }
            });
        for (auto& th : threads) th.join();
        total += 4 * perThread;
    }
    sqlite3_close(db);
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReferenceSqliteInsertFourThreads)
    ->Arg(250)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Reference: a bare loopback HTTP endpoint that answers 200 without checking anything, with the
// push endpoint's connection settings (100 requests per kept-alive connection, not httplib's 5).
void BM_ReferenceBareLoopbackPost(benchmark::State& state) {
    httplib::Server server;
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(100);
    server.set_keep_alive_timeout(1);
    server.Post("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    // Binding before the thread starts makes the system-chosen port known here; the wait below
    // then holds back the client until the server is running.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    httplib::Client http("127.0.0.1", port);
    http.set_keep_alive(true);
    http.set_tcp_nodelay(true);
    const std::string payload = R"({"id":"b","data":{"show-page":"AboutPage"}})";
    std::int64_t sent = 0;
    for (auto _ : state) {
        auto res = http.Post("/", payload, "application/json");
        if (!res) state.SkipWithError("no answer");
        ++sent;
    }
    // Closing the client's kept-alive connection first spares the server from waiting on an idle
    // connection. The thread must be joined before it is destroyed, or the program would
    // terminate.
    http.stop();
    server.stop();
    thread.join();
    state.counters["messages/s"] =
        benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceBareLoopbackPost)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
