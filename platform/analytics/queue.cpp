/*
 * Keeps tracked events in an SQLite file so that they outlive the process. Push adds a row and
 * trims the oldest in one transaction, Oldest reads rows in seq order without removing them, and
 * Remove deletes them once the caller is done, so an event read but not removed is read again.
 * count_ follows the number of rows and changes after a commit, which spares the limit check a
 * query. mutex_ guards the connection and count_ between threads. If opening fails, db_ stays null
 * and later calls return failure or empty results.
 */
#include "platform/analytics/queue.h"

#include <sqlite3.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/core/fault.h"
#include "engine/core/log.h"

namespace platform::analytics {

namespace {

// A prepared statement released at scope end.
struct Statement {
    // A failed prepare leaves stmt null. Stepping it then returns a misuse error, so the failure
    // shows up at Step, and finalizing null does nothing.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    sqlite3_stmt* stmt = nullptr;
};

// SQL NULL becomes an empty string. The byte count is asked for after the text, and using it keeps
// embedded zero bytes.
std::string Column(sqlite3_stmt* stmt, int i) {
    const unsigned char* text = sqlite3_column_text(stmt, i);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)))
                : std::string();
}

// Writes an array of pairs, such as [["a","1"],["b","2"]], because an object would lose the order
// and repeated keys.
std::string PropertiesToText(const Properties& properties) {
    nlohmann::json pairs = nlohmann::json::array();
    for (const auto& [k, v] : properties) pairs.push_back({k, v});
    return pairs.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Text that does not parse gives an empty set and not nullopt, so the event still counts as having
// properties. Malformed pairs are skipped.
std::optional<Properties> PropertiesFromText(const std::string& text) {
    nlohmann::json pairs = nlohmann::json::parse(text, nullptr, false);
    if (!pairs.is_array()) return Properties{};
    Properties out;
    for (const auto& p : pairs)
        if (p.is_array() && p.size() == 2 && p[0].is_string() && p[1].is_string())
            out.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
    return out;
}

// sqlite3_step, or an I/O error when a test injects one.
int Step(sqlite3_stmt* statement) {
    if (engine::fault::Fail(engine::fault::Op::SqliteStep)) return SQLITE_IOERR;
    return sqlite3_step(statement);
}

}  // namespace

EventQueue::EventQueue(const std::filesystem::path& file, std::size_t maxQueued)
    : maxQueued_(maxQueued ? maxQueued : 1) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        error_ =
            "cannot open " + file.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite normally hands back a handle even when opening fails, and it has to be closed;
        // the message is copied out before that.
        sqlite3_close(db);
        return;
    }
    db_ = db;
    sqlite3_busy_timeout(db_, 5000);
    // WAL with normal syncing: a commit survives the process being killed.
    if (!Exec("PRAGMA journal_mode=WAL;") || !Exec("PRAGMA synchronous=NORMAL;") ||
        !Exec("CREATE TABLE IF NOT EXISTS events(seq INTEGER PRIMARY KEY AUTOINCREMENT,"
              " name TEXT NOT NULL, properties TEXT, distinct_id TEXT NOT NULL,"
              " time_ms INTEGER NOT NULL, insert_id TEXT NOT NULL);") ||
        !Exec("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);")) {
        error_ = "cannot prepare " + file.string() + ": " + error_;
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // Rows left by earlier runs count towards the limit.
    Statement count(db_, "SELECT COUNT(*) FROM events;");
    if (Step(count.stmt) == SQLITE_ROW)
        count_ = static_cast<std::size_t>(sqlite3_column_int64(count.stmt, 0));
    else
        engine::Log::Warning("Analytics: cannot count the events queued in " + file.string() +
                             ": " + sqlite3_errmsg(db_) + "; the queue limit counts from 0");
}

EventQueue::~EventQueue() {
    if (db_) sqlite3_close(db_);
}

// Expects an open transaction. After a failure it may still be open, so the callers roll back.
bool EventQueue::Commit() {
    if (engine::fault::Fail(engine::fault::Op::SqliteCommit)) {
        error_ = "disk I/O error";
        return false;
    }
    return Exec("COMMIT;");
}

bool EventQueue::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error_ = message ? message : "unknown SQLite error";
    sqlite3_free(message);
    return false;
}

bool EventQueue::Push(StoredEvent& event) {
    std::lock_guard lock(mutex_);
    if (!db_) return false;
    // Takes the write lock up front, so contention with another connection shows here, before
    // anything has changed.
    if (!Exec("BEGIN IMMEDIATE;")) return false;
    bool ok = true;
    std::int64_t dropped = 0;
    // Makes room for the new row. With 10000 rows at a limit of 10000 it drops 1. If 150 rows are
    // reopened with a limit of 100, it drops 150 - 100 + 1 = 51 and the count ends at 150 + 1 - 51
    // = 100.
    if (count_ >= maxQueued_) {
        dropped = static_cast<std::int64_t>(count_ - maxQueued_ + 1);
        Statement trim(
            db_, "DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?);");
        sqlite3_bind_int64(trim.stmt, 1, dropped);
        ok = Step(trim.stmt) == SQLITE_DONE;
        if (ok) {
            // Adds to the stored total: 3 on disk and 2 dropped now makes 5. Sharing the
            // transaction with the delete keeps the total in step with the rows.
            Statement meta(db_,
                           "INSERT INTO meta(key, value) VALUES('dropped', ?) ON CONFLICT(key) DO "
                           "UPDATE SET value = CAST(value AS INTEGER) + excluded.value;");
            sqlite3_bind_int64(meta.stmt, 1, dropped);
            ok = Step(meta.stmt) == SQLITE_DONE;
        }
    }
    if (ok) {
        Statement insert(db_,
                         "INSERT INTO events(name, properties, distinct_id, time_ms, insert_id)"
                         " VALUES(?, ?, ?, ?, ?);");
        sqlite3_bind_text(insert.stmt, 1, event.name.data(), static_cast<int>(event.name.size()),
                          SQLITE_TRANSIENT);
        // A NULL column marks an event without properties; an empty set is stored as "[]".
        if (event.properties) {
            std::string text = PropertiesToText(*event.properties);
            sqlite3_bind_text(insert.stmt, 2, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(insert.stmt, 2);
        }
        sqlite3_bind_text(insert.stmt, 3, event.distinctId.data(),
                          static_cast<int>(event.distinctId.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert.stmt, 4, event.timeMs);
        sqlite3_bind_text(insert.stmt, 5, event.insertId.data(),
                          static_cast<int>(event.insertId.size()), SQLITE_TRANSIENT);
        ok = Step(insert.stmt) == SQLITE_DONE;
        if (ok) event.seq = sqlite3_last_insert_rowid(db_);
    }
    // The rollback undoes the trim, the dropped total and the insert together. count_ has not been
    // touched yet, so it still matches.
    if (!ok || !Commit()) {
        error_ = sqlite3_errmsg(db_);
        Exec("ROLLBACK;");
        return false;
    }
    count_ = count_ + 1 - static_cast<std::size_t>(dropped);
    return true;
}

// A read error can leave the rows read so far in the result, so a caller that must tell this from
// a short queue passes failed. A queue that is not open returns nothing and leaves the flag false.
std::vector<StoredEvent> EventQueue::Oldest(std::size_t limit, bool* failed) const {
    std::lock_guard lock(mutex_);
    std::vector<StoredEvent> out;
    if (failed) *failed = false;
    if (!db_) return out;
    Statement select(db_,
                     "SELECT seq, name, properties, distinct_id, time_ms, insert_id FROM events"
                     " ORDER BY seq LIMIT ?;");
    sqlite3_bind_int64(select.stmt, 1, static_cast<sqlite3_int64>(limit));
    int rc;
    while ((rc = Step(select.stmt)) == SQLITE_ROW) {
        StoredEvent e;
        e.seq = sqlite3_column_int64(select.stmt, 0);
        e.name = Column(select.stmt, 1);
        if (sqlite3_column_type(select.stmt, 2) != SQLITE_NULL)
            e.properties = PropertiesFromText(Column(select.stmt, 2));
        e.distinctId = Column(select.stmt, 3);
        e.timeMs = sqlite3_column_int64(select.stmt, 4);
        e.insertId = Column(select.stmt, 5);
        out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) {
        engine::Log::Warning(std::string("Analytics: cannot read the queued events: ") +
                             sqlite3_errstr(rc));
        if (failed) *failed = true;
    }
    return out;
}

bool EventQueue::Remove(const std::vector<std::int64_t>& seqs) {
    std::lock_guard lock(mutex_);
    if (!db_) return false;
    if (!Exec("BEGIN IMMEDIATE;")) return false;
    Statement del(db_, "DELETE FROM events WHERE seq = ?;");
    std::size_t removed = 0;
    bool ok = true;
    for (std::int64_t seq : seqs) {
        // A statement that has been stepped must be reset before it accepts a new binding.
        sqlite3_reset(del.stmt);
        sqlite3_bind_int64(del.stmt, 1, seq);
        if (Step(del.stmt) != SQLITE_DONE) {
            ok = false;
            break;
        }
        // A seq that Push trimmed while the batch was being posted deletes 0 rows here, so it is
        // not subtracted from count_ twice.
        removed += static_cast<std::size_t>(sqlite3_changes(db_));
    }
    if (!ok || !Commit()) {
        error_ = sqlite3_errmsg(db_);
        Exec("ROLLBACK;");
        return false;
    }
    // Stops at 0, because count_ can be below the real number of rows when the constructor could
    // not count them; the unsigned subtraction would wrap.
    count_ -= removed < count_ ? removed : count_;
    return true;
}

std::size_t EventQueue::Count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

std::int64_t EventQueue::Dropped() const {
    const std::string value = Meta("dropped");
    return value.empty() ? 0 : std::strtoll(value.c_str(), nullptr, 10);
}

// A missing key, a queue that is not open and a read error all give an empty string; the read
// error is also logged.
std::string EventQueue::Meta(const std::string& key) const {
    std::lock_guard lock(mutex_);
    if (!db_) return {};
    Statement select(db_, "SELECT value FROM meta WHERE key = ?;");
    sqlite3_bind_text(select.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = Step(select.stmt);
    if (rc == SQLITE_ROW) return Column(select.stmt, 0);
    if (rc != SQLITE_DONE)
        engine::Log::Warning("Analytics: cannot read \"" + key +
                             "\" from the queue: " + sqlite3_errstr(rc));
    return {};
}

// A single statement outside a transaction is committed by SQLite itself, so no BEGIN or Commit is
// needed.
bool EventQueue::SetMeta(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    if (!db_) return false;
    Statement upsert(db_,
                     "INSERT INTO meta(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET"
                     " value = excluded.value;");
    sqlite3_bind_text(upsert.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(upsert.stmt, 2, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
    return Step(upsert.stmt) == SQLITE_DONE;
}

}  // namespace platform::analytics
