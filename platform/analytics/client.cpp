// The analytics client: durable queue plus a background sender.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "engine/core/log.h"
#include "engine/net/web_request.h"
#include "platform/analytics/analytics.h"
#include "platform/analytics/queue.h"

namespace platform::analytics {

namespace {

using namespace std::chrono_literals;

// Real-time waits, cut short by Wake().
class RealSleeper : public Sleeper {
  public:
    // Waits on the flag and not on the bare notification, so a Wake that came before this call
    // still ends the wait and a spurious wake-up does not. Clearing the flag lets one Wake cut
    // short one wait.
    bool SleepFor(std::chrono::milliseconds delay) override {
        std::unique_lock lock(mutex_);
        const bool woken = cv_.wait_for(lock, delay, [&] { return woken_; });
        woken_ = false;
        return !woken;
    }
    void Wake() override {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        cv_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
};

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// Keys are written in insertion order. A property given twice keeps its first position and takes
// the last value: a=1, b=2, a=3 is posted as a=3, b=2.
std::string BatchJson(const std::vector<StoredEvent>& events) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const StoredEvent& e : events) {
        nlohmann::ordered_json item = nlohmann::ordered_json::object();
        item["event"] = e.name;
        if (e.properties) {
            nlohmann::ordered_json props = nlohmann::ordered_json::object();
            for (const auto& [k, v] : *e.properties) props[k] = v;
            item["properties"] = std::move(props);
        }
        item["distinct_id"] = e.distinctId;
        item["time"] = e.timeMs;
        item["insert_id"] = e.insertId;
        list.push_back(std::move(item));
    }
    nlohmann::ordered_json doc = {{"events", std::move(list)}};
    // Invalid UTF-8 is replaced, because a throwing dump would end the sender thread with an
    // uncaught exception.
    return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// State shared by the calling threads and the sender. Members are built in declaration order, so
// config must stay ahead of queue and sleeper, whose initialisers read it.
struct Client::Impl {
    Config config;
    EventQueue queue;
    std::shared_ptr<Sleeper> sleeper;
    std::mutex mutex;  // guards distinctId, rng, stopping, the new-event signal
    std::condition_variable changed;
    std::string distinctId;
    std::mt19937_64 rng;
    bool stopping = false;
    std::uint64_t pushes = 0;
    std::atomic<std::int64_t> sent{0};
    std::thread sender;

    explicit Impl(Config c)
        : config(std::move(c)),
          queue(config.dataFolder / "analytics.db", config.maxQueued),
          sleeper(config.sleeper ? config.sleeper : std::make_shared<RealSleeper>()),
          rng(config.jitterSeed ? config.jitterSeed : std::random_device{}()) {
        if (!queue.ok()) {
            engine::Log::Error("Analytics: " + queue.error() + "; events are not kept");
            return;
        }
        distinctId = queue.Meta("distinct_id");
        // Started last, when the stored identity and the members the loop reads are in place. If
        // the queue did not open there is no thread, hence the joinable test in the destructor.
        if (config.startSender) sender = std::thread([this] { SendLoop(); });
    }

    ~Impl() {
        {
            // The flag must be set before both wake-ups, so that a sender waiting for events or
            // sleeping between attempts sees it when it looks again. PostBatch polls the same flag
            // during a request.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        sleeper->Wake();
        if (sender.joinable()) sender.join();
    }

    bool Stopping() {
        std::lock_guard lock(mutex);
        return stopping;
    }

    // Takes the identity and the random id under the mutex but writes to disk outside it, so a
    // slow write does not hold up Identify or the sender's stop check.
    void Push(const std::string& name, std::optional<Properties> properties) {
        if (!queue.ok()) return;
        StoredEvent e;
        e.name = name;
        e.properties = std::move(properties);
        e.timeMs = NowMs();
        {
            std::lock_guard lock(mutex);
            e.distinctId = distinctId;
            // Two 64-bit numbers at 16 hex digits each, plus the terminating zero, need 33
            // characters.
            char buffer[33];
            std::snprintf(buffer, sizeof buffer, "%016llx%016llx",
                          static_cast<unsigned long long>(rng()),
                          static_cast<unsigned long long>(rng()));
            e.insertId = buffer;
        }
        if (!queue.Push(e)) {
            engine::Log::Error("Analytics: could not queue \"" + name + "\": " + queue.error());
            return;
        }
        {
            // Counted after the row is committed. Counted earlier, a woken sender could find the
            // queue empty and go back to waiting with the event unsent.
            std::lock_guard lock(mutex);
            ++pushes;
        }
        changed.notify_all();
    }

    // Waits for a new event (or stop). Returns false when stopping.
    bool WaitForEvents(std::uint64_t seen) {
        std::unique_lock lock(mutex);
        // The caller reads seen before it reads the queue. If a push lands in between, seen is 4
        // and pushes is 5, for example, and the wait ends at once instead of missing the event.
        changed.wait(lock, [&] { return stopping || pushes != seen; });
        return !stopping;
    }

    // Posts one batch; runs the session until the answer or a stop.
    engine::net::WebResult PostBatch(engine::net::Session& session,
                                     const std::vector<StoredEvent>& batch) {
        engine::net::Request request =
            engine::net::Request::Post(config.endpoint, BatchJson(batch), "application/json");
        if (!config.token.empty())
            request.headers.emplace_back("Authorization", "Bearer " + config.token);
        request.timeout = config.requestTimeout;
        auto handle = session.Send(std::move(request));
        while (!handle.IsDone()) {
            // Polling in 50 ms slices bounds how long a stop goes unnoticed while a request is
            // running.
            if (Stopping()) {
                handle.Abort();
                break;
            }
            session.PollFor(50ms);
        }
        return handle.Result();
    }

    // Body of the sender thread: reads the oldest batch, posts it, then removes it or waits and
    // tries again. Rows stay on disk until an answer arrives, so a stop in mid-request means the
    // same events are posted again later under the same insertId.
    void SendLoop() {
        engine::net::Session session;
        Backoff backoff(config.jitterSeed);
        int failures = 0;
        for (;;) {
            std::uint64_t seen;
            {
                std::lock_guard lock(mutex);
                if (stopping) return;
                seen = pushes;
            }
            if (config.endpoint.empty()) {
                if (!WaitForEvents(seen)) return;
                continue;  // no endpoint: events stay queued
            }
            bool readFailed = false;
            // A batch size of 0 would read nothing and look like an empty queue, so it becomes 50.
            std::vector<StoredEvent> batch =
                queue.Oldest(config.batchSize ? config.batchSize : 50, &readFailed);
            if (readFailed) {
                // The queue could not be read (logged): try again after a pause instead of
                // waiting for the next event. An empty read is not a failure: an event pushed
                // since the read is counted already but wakes the loop through `pushes`.
                sleeper->SleepFor(backoff.Delay(++failures));
                continue;
            }
            if (batch.empty()) {
                if (!WaitForEvents(seen)) return;
                continue;
            }
            engine::net::WebResult result = PostBatch(session, batch);
            // Checked before the status, because an aborted request says nothing about the batch;
            // its rows stay queued for the next run.
            if (Stopping()) return;
            std::vector<std::int64_t> seqs;
            for (const auto& e : batch) seqs.push_back(e.seq);
            const long status = result.status;
            if (!result.networkError && status >= 200 && status < 300) {
                failures = 0;
                if (queue.Remove(seqs))
                    sent += static_cast<std::int64_t>(seqs.size());
                else
                    engine::Log::Error("Analytics: sent batch could not be removed: " +
                                       queue.error());
                continue;
            }
            // A refused batch, say with 400, would block the events behind it if it were kept.
            // Network errors, 429, 5xx and other statuses such as 302 go on to the retry below.
            if (!result.networkError && status >= 400 && status < 500 && status != 429) {
                failures = 0;
                engine::Log::Error("Analytics: the service refused a batch of " +
                                   std::to_string(batch.size()) + " events (" +
                                   std::to_string(status) + "); dropped");
                queue.Remove(seqs);
                continue;
            }
            ++failures;
            std::chrono::milliseconds delay = backoff.Delay(failures);
            std::string why =
                result.networkError ? result.error : "status " + std::to_string(status);
            // A missing or unreadable header leaves the backoff delay in place. With "120" the
            // wait is 120000 ms, however many failures came before.
            if (status == 429) {
                if (auto header = result.Header("retry-after")) {
                    if (auto after = ParseRetryAfter(*header, std::chrono::system_clock::now()))
                        delay = *after;
                }
            }
            engine::Log::Warning("Analytics: sending failed (" + why + "); retrying in " +
                                 std::to_string(delay.count()) + " ms");
            sleeper->SleepFor(delay);
        }
    }
};

Client::Client(Config config) : impl_(std::make_unique<Impl>(std::move(config))) {}
Client::~Client() = default;

bool Client::ok() const {
    return impl_->queue.ok();
}

// Memory is updated first, so later events carry the new id even if storing it fails; the next run
// would then start from the id stored before.
void Client::Identify(const std::string& distinctId) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->distinctId = distinctId;
    }
    if (impl_->queue.ok() && !impl_->queue.SetMeta("distinct_id", distinctId))
        engine::Log::Error("Analytics: could not store the distinct id");
}

std::string Client::DistinctId() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->distinctId;
}

void Client::Track(const std::string& name) {
    impl_->Push(name, std::nullopt);
}

void Client::Track(const std::string& name, Properties properties) {
    impl_->Push(name, std::move(properties));
}

std::vector<StoredEvent> Client::Pending() const {
    return impl_->queue.Oldest(impl_->queue.Count() + 1);
}

std::size_t Client::PendingCount() const {
    return impl_->queue.Count();
}

std::int64_t Client::DroppedCount() const {
    return impl_->queue.Dropped();
}

std::int64_t Client::SentCount() const {
    return impl_->sent.load();
}

// Ends a retry wait early; with the default sleeper, a call made between waits shortens the next
// one. A sender waiting on an empty queue rechecks its condition and keeps waiting.
void Client::Flush() {
    impl_->sleeper->Wake();
    impl_->changed.notify_all();
}

// Polls the count every 5 ms. True means the queue is empty, not that all events were accepted,
// since refused batches are removed too.
bool Client::WaitUntilSent(std::chrono::milliseconds maxWait) {
    const auto end = std::chrono::steady_clock::now() + maxWait;
    while (impl_->queue.Count() > 0) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The process-wide client and the events tracked while there is none.
namespace {

struct Early {
    std::string name;
    std::optional<Properties> properties;
};

std::mutex gMutex;
std::unique_ptr<Client> gClient;
std::vector<Early> gEarly;
std::optional<std::string> gEarlyIdentity;
constexpr std::size_t kMaxEarly = 10000;

// The caller must hold gMutex. When 10,000 events are held, the oldest makes room for the new one.
void Keep(std::string name, std::optional<Properties> properties) {
    if (gEarly.size() >= kMaxEarly) gEarly.erase(gEarly.begin());
    gEarly.push_back({std::move(name), std::move(properties)});
}

}  // namespace

void Start(Config config) {
    std::lock_guard lock(gMutex);
    // Destroying the old client first joins its sender and closes its database before the new
    // client may open the same file.
    gClient.reset();
    gClient = std::make_unique<Client>(std::move(config));
    // The identity goes in before the held events, so that they are queued under it.
    if (gEarlyIdentity) gClient->Identify(*gEarlyIdentity);
    gEarlyIdentity.reset();
    for (auto& e : gEarly) {
        if (e.properties)
            gClient->Track(e.name, std::move(*e.properties));
        else
            gClient->Track(e.name);
    }
    gEarly.clear();
}

void Stop() {
    std::lock_guard lock(gMutex);
    gClient.reset();
}

// The lock is released on return, so the pointer is valid until the next Start or Stop destroys
// the client. Do not keep it across either.
Client* Instance() {
    std::lock_guard lock(gMutex);
    return gClient.get();
}

void Identify(const std::string& distinctId) {
    std::lock_guard lock(gMutex);
    if (gClient)
        gClient->Identify(distinctId);
    else
        gEarlyIdentity = distinctId;
}

// The lock covers both the test and the call, so Stop cannot destroy the client between them.
void Track(const std::string& name) {
    std::lock_guard lock(gMutex);
    if (gClient)
        gClient->Track(name);
    else
        Keep(name, std::nullopt);
}

void Track(const std::string& name, Properties properties) {
    std::lock_guard lock(gMutex);
    if (gClient)
        gClient->Track(name, std::move(properties));
    else
        Keep(name, std::move(properties));
}

}  // namespace platform::analytics
