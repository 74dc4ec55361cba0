#pragma once
// Stored preferences: the app's persistent key/value store (integers and strings), kept in
// "prefs.json" in the persistent data folder. Every change is written to disk at once, atomically
// (a reader or a crash sees the old file or the new one, never a broken one). A file that does
// not parse is moved aside as "prefs.json.corrupt-<n>" with a warning and the store starts empty.
// Main thread only.
#include <string>
#include <string_view>

namespace engine {

class Prefs {
  public:
    // File name of the store inside the persistent data folder.
    static constexpr const char* kFileName = "prefs.json";

    // True when `key` holds a value of any type.
    static bool HasKey(std::string_view key);
    // The integer stored under `key`; `defaultValue` when absent or not an integer.
    static int GetInt(std::string_view key, int defaultValue = 0);
    // Stores an integer under `key` (replacing any value) and writes the file.
    static void SetInt(std::string_view key, int value);
    // The string stored under `key`; `defaultValue` when absent or not a string.
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    // Stores a string under `key` (replacing any value) and writes the file.
    static void SetString(std::string_view key, std::string_view value);
    // Removes `key` (nothing when absent) and writes the file when something changed.
    static void DeleteKey(std::string_view key);
    // Removes every key and writes the file.
    static void DeleteAll();
    // Writes the file if an earlier write failed; true when the file holds every change.
    static bool Save();

    // Forgets the in-memory copy; the next call loads the file again. Run when a World is
    // created and when the persistent data folder changes.
    static void Reload();
};

}  // namespace engine
