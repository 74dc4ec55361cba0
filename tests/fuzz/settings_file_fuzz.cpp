// Settings files: arbitrary bytes as a settings store's file. A file that loads is written back
// and must load again to the same store; a file that is not valid JSON is kept aside (so the
// store starts empty without losing it) and never read as a store.
#include <filesystem>
#include <system_error>

#include "korvel/util/json_parser.h"
#include "korvel/util/json_well_formed.h"
#include "korvel/util/settings_storage.h"
#include "tests/fuzz/fuzz_support.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const std::string_view text = fuzz::Text(data, size);
    const fs::path file = fuzz::WriteScratch("AppSettings.json", text);
    const korvel::StringDictionary loaded = korvel::SettingsStorage::Load(file);
    std::error_code ec;
    if (!korvel::JsonWellFormed(text)) {
        // Kept aside as AppSettings.json.corrupt-1, nothing loaded.
        fs::path aside = file;
        aside += ".corrupt-1";
        if (!loaded.empty() || fs::exists(file, ec) || !fs::exists(aside, ec)) __builtin_trap();
        fs::remove(aside, ec);
        return 0;
    }
    if (!korvel::SettingsStorage::Save(file, loaded)) __builtin_trap();
    const korvel::StringDictionary again = korvel::SettingsStorage::Load(file);
    if (korvel::JSONParser::DictionaryToJson(again) != korvel::JSONParser::DictionaryToJson(loaded))
        __builtin_trap();
    return 0;
}
