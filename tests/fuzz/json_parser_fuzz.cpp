// Feeds arbitrary bytes to the app's JSON reader in both forms and to the writer round trip.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/log.h"
#include "korvel/util/json_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::ClearSinks();
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::any> args;
    korvel::JSONParser::Parse(
        text,
        [](std::int32_t, const std::string&, const std::optional<std::string>&,
           std::vector<std::any>&) {},
        args);
    if (const auto list = korvel::JSONParser::Parse(text)) korvel::JSONParser::Dump(*list);
    const auto dictionary = korvel::JSONParser::JsonToDictionary(text);
    // What the writer emits must read back to the same non-empty entries. Two kinds of entry are
    // outside that promise by the format's design: keys are written unescaped (a quote or
    // backslash in one spoils the document), and the reader cannot tell a quoted delimiter such
    // as "{" from a real one.
    const auto isDelimiter = [](const std::string& s) {
        return s.size() == 1 && std::string_view(",:[]{}").find(s[0]) != std::string_view::npos;
    };
    for (const auto& [key, value] : dictionary) {
        if (key.find_first_of("\"\\") != std::string::npos || isDelimiter(key)) return 0;
        if (value && isDelimiter(*value)) return 0;
    }
    const auto back =
        korvel::JSONParser::JsonToDictionary(korvel::JSONParser::DictionaryToJson(dictionary));
    for (const auto& [key, value] : dictionary) {
        if (key.empty() || !value || value->empty()) continue;
        const auto* found = back.Find(key);
        if (!found || *found != value) __builtin_trap();
    }
    return 0;
}
