/*
 * Keeps named settings in memory and mirrors them to one JSON file. The constructor settles the
 * path and loads the file through SettingsStorage; reads then touch only the dictionary, while
 * each set goes through Store and writes the whole dictionary back. An empty path marks a store
 * without a file, and the members that reach the disk must tolerate it. The static helpers take
 * the dictionary as an argument, so other stores can apply the same rules for keys and numbers.
 */
#include "korvel/util/settings_file.h"

#include <cctype>
#include <charconv>
#include <system_error>

#include "engine/core/log.h"
#include "engine/io/folders.h"
#include "korvel/util/json_parser.h"
#include "korvel/util/settings_storage.h"

namespace korvel {

namespace fs = std::filesystem;

SettingsFile::SettingsFile(const std::string& name) {
    settingsPath_ = engine::Folders::PersistentPath(name + ".json");
    if (settingsPath_.empty()) {
        engine::Log::Error("SettingsFile: refused the name \"" + name +
                           "\" (it must stay inside the persistent data folder)");
        // Leaves the path and the dictionary empty, so later sets change memory only and Save
        // returns false for them.
        return;
    }
    const fs::path folder = settingsPath_.parent_path();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // A failure here is logged but not final: the path stays set, so each later set tries to
        // write again.
        fs::create_directories(folder, ec);
        if (ec)
            engine::Log::Error("SettingsFile: cannot create " + folder.string() + ": " +
                               ec.message());
    }
    dictionary_ = SettingsStorage::Load(settingsPath_);
}

void SettingsFile::Delete() {
    // Cleared before the path check, so a store without a file is emptied too. The path is kept,
    // and the next set creates the file again.
    dictionary_.Clear();
    if (settingsPath_.empty()) return;
    std::error_code ec;
    if (fs::exists(settingsPath_, ec) && !fs::remove(settingsPath_, ec))
        engine::Log::Error("SettingsFile: cannot delete " + settingsPath_.string() + ": " +
                           ec.message());
}

std::optional<std::vector<std::string>> SettingsFile::GetKeyList() const {
    if (dictionary_.empty()) return std::nullopt;
    std::vector<std::string> keys;
    for (const auto& [key, value] : dictionary_) keys.push_back(key);
    return keys;
}

bool SettingsFile::HasKey(const std::string& key) const {
    return dictionary_.Contains(key);
}

std::string SettingsFile::GetString(const std::string& key, const std::string& defaultValue) const {
    return GetString(dictionary_, key, defaultValue);
}

bool SettingsFile::SetString(const std::string& key, const std::string& value) {
    const bool changed = Store(dictionary_, key, value);
    // Runs even when Store refused the key or found the same value. The returned flag speaks of
    // the dictionary only, not of whether the write succeeded.
    SettingsStorage::Save(settingsPath_, dictionary_);
    return changed;
}

std::int32_t SettingsFile::GetInt(const std::string& key, std::int32_t defaultValue) const {
    return GetInt(dictionary_, key, defaultValue);
}

bool SettingsFile::SetInt(const std::string& key, std::int32_t value) {
    return SetString(key, std::to_string(value));
}

std::string SettingsFile::GetString(const StringDictionary& d, const std::string& key,
                                    const std::string& defaultValue) {
    const StringDictionary::Value* value = d.Find(key);
    return value && *value ? **value : defaultValue;
}

std::int32_t SettingsFile::GetInt(const StringDictionary& d, const std::string& key,
                                  std::int32_t defaultValue) {
    const StringDictionary::Value* value = d.Find(key);
    if (!value || !*value) return defaultValue;
    // Decimal with surrounding white space and an optional sign, as integers are written.
    std::string_view text = **value;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    // from_chars accepts a minus sign but no plus, so the plus is dropped by hand: " +42 " becomes
    // "42" and gives 42.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    std::int32_t out = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be consumed and fit 32 bits: "12abc" stops early and "2147483648" is out
    // of range, so both give the default.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return defaultValue;
    return out;
}

bool SettingsFile::Store(StringDictionary& d, const std::string& key, const std::string& value) {
    if (!SettingsStorage::WritableKey(key)) {
        engine::Log::Warning("Settings: refused the key \"" + JSONParser::EscapeString(key) +
                             "\" (a double quote, backslash or control character in a key)");
        return false;
    }
    const StringDictionary::Value* current = d.Find(key);
    // A key that is present with a null value counts as different, so even an empty string
    // replaces it and returns true.
    if (current && *current && **current == value) return false;
    d.Set(key, value);
    return true;
}

}  // namespace korvel
