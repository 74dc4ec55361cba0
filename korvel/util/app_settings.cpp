/*
 * Keeps one in-memory dictionary in front of the settings file. Every public call goes through
 * Initialize, directly or through SetString, before touching the dictionary; reads are then served
 * from memory, while sets also save the whole dictionary.
 */
#include "korvel/util/app_settings.h"

#include "engine/core/static_reset.h"
#include "engine/io/folders.h"
#include "korvel/util/settings_file.h"
#include "korvel/util/settings_storage.h"

namespace korvel {

std::filesystem::path AppSettings::settingsPath;
// Empty means not loaded yet, which differs from a loaded store without entries.
std::optional<StringDictionary> AppSettings::dictionary;

// Each World starts from the file again (a new data folder in tests).
struct AppSettingsStatics {
    static void Reset() {
        // Both are cleared together, so the next use works out the path again before loading.
        AppSettings::settingsPath.clear();
        AppSettings::dictionary.reset();
    }
};
KORVEL_STATIC_RESET(AppSettingsState) {
    AppSettingsStatics::Reset();
}

void AppSettings::Initialize() {
    if (dictionary) return;
    settingsPath = engine::Folders::PersistentPath(settingsFile);
    dictionary = SettingsStorage::Load(settingsPath);
}

bool AppSettings::HasKey(const std::string& key) {
    Initialize();
    return dictionary->Contains(key);
}

std::string AppSettings::GetString(const std::string& key, const std::string& defaultValue) {
    Initialize();
    return SettingsFile::GetString(*dictionary, key, defaultValue);
}

bool AppSettings::SetString(const std::string& key, const std::string& value) {
    Initialize();
    const bool changed = SettingsFile::Store(*dictionary, key, value);
    SettingsStorage::Save(settingsPath, *dictionary);
    return changed;
}

std::int32_t AppSettings::GetInt(const std::string& key, std::int32_t defaultValue) {
    Initialize();
    return SettingsFile::GetInt(*dictionary, key, defaultValue);
}

bool AppSettings::SetInt(const std::string& key, std::int32_t value) {
    // Stored as text, so 42 becomes "42" and GetString can read it too.
    return SetString(key, std::to_string(value));
}

}  // namespace korvel
