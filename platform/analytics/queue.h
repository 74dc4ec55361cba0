#pragma once
// The durable event queue: one SQLite file, one transaction per event, capped in size.
// Thread-safe (one connection behind a mutex).
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/analytics/analytics.h"

struct sqlite3;

namespace platform::analytics {

class EventQueue {
  public:
    EventQueue(const std::filesystem::path& file, std::size_t maxQueued);
    ~EventQueue();
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    bool ok() const { return db_ != nullptr; }
    const std::string& error() const { return error_; }

    // Appends an event (seq is assigned); drops the oldest when full. False on a write failure.
    bool Push(StoredEvent& event);
    // Up to `limit` oldest events. `failed`, when given, tells a read error (logged) apart from
    // an empty queue.
    std::vector<StoredEvent> Oldest(std::size_t limit, bool* failed = nullptr) const;
    // Removes the given events.
    bool Remove(const std::vector<std::int64_t>& seqs);
    std::size_t Count() const;
    std::int64_t Dropped() const;
    std::string Meta(const std::string& key) const;
    bool SetMeta(const std::string& key, const std::string& value);

  private:
    bool Exec(const char* sql);
    bool Commit();
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string error_;
    std::size_t maxQueued_;
    std::size_t count_ = 0;
};

}  // namespace platform::analytics
