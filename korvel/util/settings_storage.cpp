/*
 * Moves settings between a JSON file and a StringDictionary so that a damaged file or a bad key
 * costs as little as possible. Load checks the text before parsing it, renames a malformed file
 * out of the way and drops keys that WritableKey refuses. Save turns the whole dictionary into
 * text and hands it to the atomic writer. Problems are logged and reported as an empty dictionary
 * or false.
 */
#include "korvel/util/settings_storage.h"

#include <string>
#include <system_error>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "korvel/util/json_parser.h"
#include "korvel/util/json_well_formed.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

// Renames the file to the first free numbered name, so the next Save cannot overwrite the damaged
// text. With ".corrupt-1" taken it uses ".corrupt-2". The rename is tried once; if it fails, the
// file stays in place.
void KeepAside(const fs::path& file) {
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        fs::path aside = file;
        aside += ".corrupt-" + std::to_string(n);
        if (fs::exists(aside, ec)) continue;
        fs::rename(file, aside, ec);
        if (ec)
            engine::Log::Warning("Settings: " + file.string() +
                                 " is not valid JSON and could not be kept aside (" + ec.message() +
                                 "); starting empty");
        else
            engine::Log::Warning("Settings: " + file.string() + " is not valid JSON; kept as " +
                                 aside.string() + ", starting empty");
        return;
    }
    engine::Log::Warning("Settings: " + file.string() + " is not valid JSON; starting empty");
}

}  // namespace

StringDictionary SettingsStorage::Load(const fs::path& file) {
    std::error_code ec;
    if (file.empty() || !fs::exists(file, ec)) return {};
    std::string text, error;
    if (!engine::ReadWholeFile(file, text, &error)) {
        engine::Log::Error("Settings: " + error);
        return {};
    }
    if (!JsonWellFormed(text)) {
        KeepAside(file);
        return {};
    }
    StringDictionary dictionary = JSONParser::JsonToDictionary(text);
    // The reader takes some malformed member names the writer could not write back.
    std::vector<std::string> unwritable;
    // The keys are collected first because removing an entry during the loop would invalidate the
    // dictionary's iterators.
    for (const auto& [key, value] : dictionary)
        if (!WritableKey(key)) unwritable.push_back(key);
    for (const std::string& key : unwritable) {
        dictionary.Remove(key);
        engine::Log::Warning("Settings: " + file.string() + ": skipped the key \"" +
                             JSONParser::EscapeString(key) +
                             "\" (a double quote, backslash or control character in a key)");
    }
    return dictionary;
}

// The cast to unsigned char matters: where char is signed, UTF-8 bytes from 0x80 up would be
// negative and count as control characters. A tab (0x09) is refused; an empty key passes.
bool SettingsStorage::WritableKey(const std::string& key) {
    for (const char c : key)
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

bool SettingsStorage::Save(const fs::path& file, const StringDictionary& dictionary) {
    if (file.empty()) return false;
    std::string error;
    if (engine::WriteFileAtomically(file, JSONParser::DictionaryToJson(dictionary), &error))
        return true;
    engine::Log::Error("Settings: cannot write " + file.string() + ": " + error);
    return false;
}

}  // namespace korvel
