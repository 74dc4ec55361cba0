/*
 * Turns the iso-codes JSON into a map from two-letter code to English name, once, and answers
 * lookups from that map alone. A file that cannot be used therefore looks to callers like a table
 * without countries.
 */
#include "platform/android/countries.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"

namespace platform::android {

CountryTable CountryTable::Load(const std::filesystem::path& folder) {
    CountryTable table;
    const auto path = folder / "iso_3166-1.json";
    std::string text;
    const bool read = engine::ReadWholeFile(path, text);
    // Exceptions are switched off for this parse, so malformed text comes back as a discarded
    // value that the check below catches.
    nlohmann::json doc = read ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
    auto list = doc.is_object() ? doc.find("3166-1") : doc.end();
    if (!read || doc.is_discarded() || list == doc.end() || !list->is_array()) {
        engine::Log::Error("Country names: cannot read " + path.string());
        return table;
    }
    for (const auto& entry : *list) {
        if (!entry.is_object()) continue;
        auto code = entry.find("alpha_2");
        if (code == entry.end() || !code->is_string()) continue;
        auto name = entry.find("common_name");
        // The common name wins over the official one. An entry with neither as a string is
        // skipped, and the rest of the list still loads.
        if (name == entry.end() || !name->is_string()) name = entry.find("name");
        if (name == entry.end() || !name->is_string()) continue;
        table.names_[code->get<std::string>()] = name->get<std::string>();
    }
    return table;
}

std::string CountryTable::NameOf(const std::string& alpha2) const {
    std::string key = alpha2;
    // Only the query is folded, so "de" finds the key "DE". The unsigned char cast matters because
    // toupper is undefined for negative char values.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto it = names_.find(key);
    return it == names_.end() ? std::string() : it->second;
}

std::vector<std::string> CountryTable::Codes() const {
    std::vector<std::string> out;
    for (const auto& [code, name] : names_) out.push_back(code);
    return out;
}

}  // namespace platform::android
