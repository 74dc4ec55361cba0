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
#include <ostream>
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

    // The key of an entry. A level keeps its key for every value that follows it, so the entries
    // of one key share one copy of its text: a document that repeats a long key stays linear in
    // time and memory. Reads as a const std::string.
    class Key {
      public:
        Key() = default;
        explicit Key(std::string text)
            : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {
        }
        explicit Key(const char* text) : Key(std::string(text)) {}

        const std::string& str() const { return text_ ? *text_ : Empty(); }
        operator const std::string&() const { return str(); }
        bool empty() const { return !text_; }
        std::size_t size() const { return str().size(); }
        // True when both keys hold the very same stored text (not merely equal text).
        bool SharesTextWith(const Key& other) const { return text_ == other.text_; }

        friend bool operator==(const Key& a, const Key& b) { return a.str() == b.str(); }
        friend bool operator==(const Key& a, std::string_view b) { return a.str() == b; }
        friend std::ostream& operator<<(std::ostream& out, const Key& k) { return out << k.str(); }

      private:
        static const std::string& Empty() {
            static const std::string empty;
            return empty;
        }
        std::shared_ptr<const std::string> text_;
    };

    // One entry of a parsed document: a key and a value that is text, missing (null) or a list.
    struct KeyValuePair {
        Key key;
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
    using ParsedTokenDelegate =
        std::function<void(std::int32_t depth, const std::string& key,
                           const std::optional<std::string>& value, std::vector<std::any>& args)>;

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
