#pragma once
// The analytics client: identify the user, track named events with optional text properties.
// Callable from any thread. Each event is written at once to a durable queue (SQLite file
// "analytics.db" in the persistent data folder, one transaction per event); a background sender
// posts batches of up to 50 as JSON to the configured endpoint, retrying server errors, 429 and
// network errors with backoff (1, 8, 32, 128, then 300 s, with jitter; Retry-After honoured),
// dropping a batch answered with another 4xx. The queue keeps at most 10,000 events, dropping the
// oldest (counted). With no endpoint, events stay queued.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::analytics {

// Text properties in the order given. An event tracked without properties has none at all,
// which differs from an empty set.
using Properties = std::vector<std::pair<std::string, std::string>>;

// One queued event.
struct StoredEvent {
    std::int64_t seq = 0;  // queue order
    std::string name;
    std::optional<Properties> properties;
    std::string distinctId;   // identity at the time of tracking ("" before Identify)
    std::int64_t timeMs = 0;  // wall-clock milliseconds since the epoch
    std::string insertId;     // unique per event, lets the service drop a resent duplicate
};

// Waits between send attempts. The default sleeps on a condition the client wakes on shutdown;
// tests pass one that records the delays and returns at once.
class Sleeper {
  public:
    virtual ~Sleeper() = default;
    // Waits `delay` or until `Wake()`; returns false when woken to stop.
    virtual bool SleepFor(std::chrono::milliseconds delay) = 0;
    virtual void Wake() = 0;
};

struct Config {
    std::filesystem::path dataFolder;  // where "analytics.db" lives (required)
    std::string endpoint;              // https address; empty keeps events queued
    std::string token;                 // project token, sent as a header; never logged
    std::size_t maxQueued = 10000;
    std::size_t batchSize = 50;
    bool startSender = true;  // false: nothing is sent (tools, dumps)
    std::chrono::milliseconds requestTimeout{30000};
    std::shared_ptr<Sleeper> sleeper;  // null: real time
    std::uint64_t jitterSeed = 0;      // 0: random
};

// Delays between attempts after consecutive failures: 1, 8, 32, 128, then 300 s, each raised by
// up to 20 % jitter. A Retry-After answer waits exactly that long instead (at most one hour).
class Backoff {
  public:
    explicit Backoff(std::uint64_t seed = 0);
    // The wait before the next attempt after failure number `failures` (1-based).
    std::chrono::milliseconds Delay(int failures);
    // The base delay without jitter.
    static std::chrono::milliseconds BaseDelay(int failures);
    static constexpr double kJitter = 0.2;
    static constexpr std::chrono::seconds kMaxRetryAfter{3600};

  private:
    std::uint64_t state_;
};

// Parses a Retry-After value: delta seconds or an HTTP date; nullopt when unreadable.
std::optional<std::chrono::milliseconds> ParseRetryAfter(const std::string& value,
                                                         std::chrono::system_clock::time_point now);

class Client {
  public:
    explicit Client(Config config);
    ~Client();  // stops the sender; queued events stay on disk
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Whether the queue file opened; when not, every call logs and does nothing.
    bool ok() const;
    // Sets the distinct id attached to later events (kept across runs).
    void Identify(const std::string& distinctId);
    std::string DistinctId() const;
    // Queues an event with no properties.
    void Track(const std::string& name);
    // Queues an event with the given properties.
    void Track(const std::string& name, Properties properties);

    // The queued events, oldest first.
    std::vector<StoredEvent> Pending() const;
    std::size_t PendingCount() const;
    // Events dropped because the queue was full (kept across runs).
    std::int64_t DroppedCount() const;
    // Events handed to the service and removed from the queue in this run.
    std::int64_t SentCount() const;
    // Wakes the sender to try now instead of at the end of its wait.
    void Flush();
    // Blocks until the queue is empty or `maxWait` passed; true when empty.
    bool WaitUntilSent(std::chrono::milliseconds maxWait);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// The app's client, process-wide, set up once at start-up. Events tracked before Start are kept
// in memory and queued by Start; after Stop they are kept again until the next Start.
void Start(Config config);
void Stop();
Client* Instance();
// Shortcuts on the process-wide client.
void Identify(const std::string& distinctId);
void Track(const std::string& name);
void Track(const std::string& name, Properties properties);

// Batch JSON as posted: {"events":[{"event":..,"properties":{..},"distinct_id":..,"time":..,
// "insert_id":..}]}; properties are left out for an event without them.
std::string BatchJson(const std::vector<StoredEvent>& events);

}  // namespace platform::analytics
