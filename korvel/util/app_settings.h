#pragma once
// AppSettings: the app-wide settings store, bound to "AppSettings.json" in the persistent data
// folder; loaded on first use and rewritten atomically on every set (see SettingsFile).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "korvel/util/string_dictionary.h"

namespace korvel {

class AppSettings {
  public:
    static constexpr const char* settingsFile = "AppSettings.json";

    static bool HasKey(const std::string& key);
    // The stored string, or `defaultValue` when the key is absent.
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    // Stores `value`; true when the store changed. The file is rewritten either way.
    static bool SetString(const std::string& key, const std::string& value);
    // The stored text as a decimal 32-bit integer; `defaultValue` when absent or not a number.
    static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0);
    // SetString with the decimal text of `value`.
    static bool SetInt(const std::string& key, std::int32_t value);

  private:
    static void Initialize();
    friend struct AppSettingsStatics;
    static std::filesystem::path settingsPath;
    static std::optional<StringDictionary> dictionary;
};

}  // namespace korvel
