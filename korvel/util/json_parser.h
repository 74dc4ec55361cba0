#pragma once
// The app's own small JSON reader and writer. The reader is tolerant and token driven: it reports
// every value and bracket to a callback with the nesting depth and the current key; the standard
// callback builds ordered key/value trees. All values stay text (numbers, true and false as
// written); only the bare word null becomes a missing value. The writer emits flat string objects
// in a fixed tab-indented layout that users' stored files rely on.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "korvel/util/string_dictionary.h"

namespace korvel {

class JSONParser {
public:
    struct KeyValuePair;
    using KVList = std::vector<KeyValuePair>;
    using ListPtr = std::shared_ptr<KVList>;

    // One entry of a parsed document: a key and a value that is text, missing (null) or a list.
    struct KeyValuePair {
        std::string key;
        std::variant<std::monostate, std::string, ListPtr> value;

        bool IsSubList() const { return std::holds_alternative<ListPtr>(value); }
        // The nested list, or null when the value is text or missing.
        ListPtr SubList() const { return IsSubList() ? std::get<ListPtr>(value) : nullptr; }
        bool IsNull() const { return std::holds_alternative<std::monostate>(value); }
        // The text value, or null when the value is missing or a list.
        const std::string* Text() const { return std::get_if<std::string>(&value); }
    };

    // Called for every value and bracket of the walk: depth, current key, value (null for a bare
    // null), and the caller's args passed through unchanged.
    using ParsedTokenDelegate = std::function<void(std::int32_t depth, const std::string& key,
                                                   const std::optional<std::string>& value,
                                                   std::vector<std::any>& args)>;

    // Deeper nesting than this fails the parse instead of exhausting the stack.
    static constexpr int kMaxDepth = 512;

    // Walks text; true when the walk succeeded and the depth is back to 0 at the end.
    static bool Parse(std::string_view text, const ParsedTokenDelegate& callback,
                      std::vector<std::any>& args);
    // The member list of the first top-level object or array, or null.
    static ListPtr Parse(std::string_view text);
    // The top-level members as text (null for null values and nested lists); empty on failure.
    static StringDictionary JsonToDictionary(std::string_view text);
    // The dictionary in the writer layout; entries with an empty or null key or value are left out.
    static std::string DictionaryToJson(const StringDictionary& dictionary);

    static std::string EscapeString(std::string_view s);
    static std::string UnescapeJSON(std::string_view s);
    static std::string BooleanToString(bool value) { return value ? "true" : "false"; }
    // UTF-8 bytes of a code point, or "ERR!" above 0x1fffff.
    static std::string Utf32toUtf8(std::uint32_t u);

    // Writes the tree to the log.
    static void Dump(const KVList& list);
    // Parses a built-in sample document and dumps it.
    static void Test();
};

}  // namespace korvel
