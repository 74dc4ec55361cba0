#pragma once
// Reading and writing the settings stores' files: one flat JSON object of strings in the app's
// writer layout, replaced atomically on every write (temporary file, flush, rename), so a crash
// mid-write leaves the old file or the new one. A file that is not valid JSON loads as an empty
// store with one warning and is kept aside as "<file>.corrupt-<n>"; I/O failures are logged and
// the operation skipped. Keys are written as they are (the writer layout does not escape them),
// so a key holding a double quote, a backslash or a control character is never stored: it would
// make the next load of the whole file fail.
#include <filesystem>
#include <string>

#include "korvel/util/string_dictionary.h"

namespace korvel {

class SettingsStorage {
  public:
    // The store in `file`; empty when the file does not exist, cannot be read or does not parse.
    static StringDictionary Load(const std::filesystem::path& file);
    // True when `key` can be written and read back as it is.
    static bool WritableKey(const std::string& key);
    // Replaces `file` with the dictionary; false (logged) when it cannot be written.
    static bool Save(const std::filesystem::path& file, const StringDictionary& dictionary);
};

}  // namespace korvel
