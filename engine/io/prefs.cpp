/*
 * Keeps the preferences as one JSON object in memory and writes the whole object after each
 * change. Loaded() reads the file on first access, and the getters and setters go through it.
 * Write() marks the store dirty and clears the mark only on success, which lets Save() and
 * Reload() retry. Reload() drops the store, so the next access works out the path and reads the
 * file again.
 */
#include "engine/io/prefs.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/io/atomic_file.h"
#include "engine/io/folders.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Store {
    bool loaded = false;
    bool dirty = false;     // a change not yet on disk (the last write failed)
    bool readOnly = false;  // the file exists but could not be read: never overwrite it
    fs::path file;
    // Must stay an object, since lookups and assignments use string keys: Loaded() turns away
    // other JSON, and DeleteAll() assigns an empty object rather than null.
    json values = json::object();
};

Store& TheStore() {
    static Store store;
    return store;
}

// Renames a file that does not parse to the first free "<name>.corrupt-<n>".
void KeepAside(const fs::path& file) {
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        fs::path aside = file;
        aside += ".corrupt-" + std::to_string(n);
        // Files kept earlier are not overwritten: with ".corrupt-1" present, the next one becomes
        // ".corrupt-2".
        if (fs::exists(aside, ec)) continue;
        fs::rename(file, aside, ec);
        if (ec) {
            Log::Error("Prefs: cannot move the unreadable " + file.string() +
                       " aside: " + ec.message());
            // The file is still in its place, so a later write would destroy it; changes stay in
            // memory instead.
            TheStore().readOnly = true;
        } else {
            Log::Warning("Prefs: " + file.string() + " is not a valid preferences file; kept as " +
                         aside.string() + ", starting empty");
        }
        return;
    }
    // All 9999 names are taken, so the file stays put and must not be written over.
    TheStore().readOnly = true;
}

Store& Loaded() {
    Store& store = TheStore();
    if (store.loaded) return store;
    store = Store{};
    // Set before any reading, so that the early returns below also count as loaded and a failing
    // file is not read again on each access.
    store.loaded = true;
    store.file = Folders::PersistentDataPath() / Prefs::kFileName;
    std::error_code ec;
    if (!fs::exists(store.file, ec)) return store;
    std::string text;
    std::string error;
    if (!ReadWholeFile(store.file, text, &error)) {
        Log::Error("Prefs: " + error + "; preferences stay in memory for this run");
        store.readOnly = true;
        return store;
    }
    // With exceptions off, malformed text gives a discarded value. That is not an object, so it is
    // moved aside just like valid JSON of another kind, such as [1].
    json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) {
        store.values = std::move(parsed);
    } else {
        KeepAside(store.file);
    }
    return store;
}

void Write(Store& store) {
    // Marked first, so a refused or failed write leaves the change pending.
    store.dirty = true;
    if (store.readOnly) {
        Log::Error("Prefs: not writing " + store.file.string() +
                   " (it exists but could not be read)");
        return;
    }
    std::string error;
    // Indents with one tab per level. The replace handler substitutes invalid UTF-8 in strings,
    // where the default handler would throw.
    if (WriteFileAtomically(store.file,
                            store.values.dump(1, '\t', false, json::error_handler_t::replace),
                            &error)) {
        store.dirty = false;
    } else {
        Log::Error("Prefs: " + error);
    }
}

json::const_iterator Find(const Store& store, std::string_view key) {
    return store.values.find(std::string(key));
}

}  // namespace

KORVEL_STATIC_RESET(PrefsState) {
    Prefs::Reload();
}

bool Prefs::HasKey(std::string_view key) {
    const Store& store = Loaded();
    return Find(store, key) != store.values.end();
}

int Prefs::GetInt(std::string_view key, int defaultValue) {
    const Store& store = Loaded();
    const auto it = Find(store, key);
    // A number stored with a fraction part, even 3.0, is not an integer here and gives the
    // default.
    if (it == store.values.end() || !it->is_number_integer()) return defaultValue;
    const auto wide = it->get<std::int64_t>();
    // Read wide first: 3000000000 does not fit a 32-bit int, so the default is returned instead of
    // a wrapped number.
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
        return defaultValue;
    }
    return static_cast<int>(wide);
}

void Prefs::SetInt(std::string_view key, int value) {
    Store& store = Loaded();
    store.values[std::string(key)] = value;
    Write(store);
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
    const Store& store = Loaded();
    const auto it = Find(store, key);
    if (it == store.values.end() || !it->is_string()) return std::string(defaultValue);
    return it->get<std::string>();
}

void Prefs::SetString(std::string_view key, std::string_view value) {
    Store& store = Loaded();
    store.values[std::string(key)] = std::string(value);
    Write(store);
}

void Prefs::DeleteKey(std::string_view key) {
    Store& store = Loaded();
    if (store.values.erase(std::string(key)) > 0) Write(store);
}

void Prefs::DeleteAll() {
    Store& store = Loaded();
    store.values = json::object();
    Write(store);
}

bool Prefs::Save() {
    Store& store = Loaded();
    if (store.dirty) Write(store);
    // Stays false for a read-only store with changes, as Write() returns before clearing the mark.
    return !store.dirty;
}

void Prefs::Reload() {
    // Uses TheStore() rather than Loaded(), which would read the file only to forget it.
    Store& store = TheStore();
    // A change whose write failed gets one more try before the copy in memory goes.
    if (store.loaded && store.dirty) Write(store);
    store = Store{};
}

}  // namespace engine
