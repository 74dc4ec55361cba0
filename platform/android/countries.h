#pragma once
// ISO 3166-1 country codes and English names from Debian's iso-codes JSON.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace platform::android {

class CountryTable {
  public:
    // Loads "iso_3166-1.json" from `folder`; an unreadable or malformed file gives an empty table
    // and one error line.
    static CountryTable Load(const std::filesystem::path& folder);
    // The common name (or the official short name) of a two-letter code, any letter case; ""
    // when unknown.
    std::string NameOf(const std::string& alpha2) const;
    // Every two-letter code, sorted.
    std::vector<std::string> Codes() const;
    bool empty() const { return names_.empty(); }

  private:
    std::map<std::string, std::string> names_;
};

}  // namespace platform::android
