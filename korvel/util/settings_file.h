#pragma once
// SettingsFile: a key/value store of strings bound to one named JSON file in the persistent data
// folder ("<name>.json"; the name may hold a folder part). The whole file is read once when the
// store is made and rewritten, atomically, on every set. Integers are stored as decimal text.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "korvel/util/string_dictionary.h"

namespace korvel {

class SettingsFile {
  public:
    // Binds to the persistent data folder + "/" + name + ".json" (creating the folder part) and
    // loads it. A name that would leave the data folder binds to nothing (logged): the store then
    // works in memory only.
    explicit SettingsFile(const std::string& name);

    // Empties the store and deletes its file.
    void Delete();
    // Every key, or nothing when the store is empty.
    std::optional<std::vector<std::string>> GetKeyList() const;
    bool HasKey(const std::string& key) const;
    // The stored string, or `defaultValue` when the key is absent (or holds no string).
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    // Stores `value`; true when the store changed. The file is rewritten either way.
    bool SetString(const std::string& key, const std::string& value);
    // The stored text as a decimal 32-bit integer; `defaultValue` when absent or not a number.
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const;
    // SetString with the decimal text of `value`.
    bool SetInt(const std::string& key, std::int32_t value);

    const std::filesystem::path& settingsPath() const { return settingsPath_; }

    // The helpers both stores share.
    static std::string GetString(const StringDictionary& d, const std::string& key,
                                 const std::string& defaultValue);
    static std::int32_t GetInt(const StringDictionary& d, const std::string& key,
                               std::int32_t defaultValue);
    static bool Store(StringDictionary& d, const std::string& key, const std::string& value);

  private:
    std::filesystem::path settingsPath_;
    StringDictionary dictionary_;
};

}  // namespace korvel
