#include "korvel/util/json_parser.h"

#include <initializer_list>
#include <stack>

#include "engine/core/log.h"

namespace korvel {
namespace {

using Token = std::optional<std::string>;

bool IsDelimeter(char c) {
    return c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}';
}

// Length in bytes of the white-space character at text[i], or 0 when there is none. Covers ASCII
// white space and the Unicode space separators in their UTF-8 form.
std::size_t WhiteSpaceAt(std::string_view text, std::size_t i) {
    const auto b = [&](std::size_t k) {
        return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
    };
    const unsigned c = b(0);
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
    if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;  // U+1680
    if (c == 0xE2 && b(1) == 0x80 &&
        ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF))
        return 3;                                             // U+2000-200A, 2028, 2029, 202F
    if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
    if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
    return 0;
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The character (code point) at text[i] and its length in bytes. A byte that starts no valid
// UTF-8 sequence counts as one character of its own value, so every input walks forward.
std::uint32_t CharacterAt(std::string_view text, std::size_t i, std::size_t& length) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned lead = byte(0);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2, cp = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3, cp = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4, cp = lead & 0x07;
    if (n == 0 || i + n > text.size()) {
        length = 1;
        return lead;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            length = 1;
            return lead;
        }
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    length = n;
    return cp;
}

// Four characters read as hexadecimal: 0-9 are worth 0-9, every other character
// ((code - 65) mod 32) + 10, so that A-F and a-f both give 10-15.
std::uint16_t ConvertHexString(const std::uint32_t (&hex)[4]) {
    std::int32_t total = 0;
    for (std::uint32_t ch : hex) {
        const auto code = static_cast<std::int32_t>(ch);
        const std::int32_t value = (ch >= '0' && ch <= '9') ? code - '0' : ((code - 65) % 32) + 10;
        total = total * 16 + value;
    }
    return static_cast<std::uint16_t>(total);
}

using Key = JSONParser::Key;

// Walks the text with one cursor, so that each token costs only its own length. `Sink` is called
// as sink(depth, key, value) for every value and bracket.
template <typename Sink>
class Walker {
  public:
    Walker(std::string_view text, Sink& sink) : text_(text), sink_(sink) {}

    // Walks the whole text from depth 0; true when the top level ended successfully.
    bool Run(std::int32_t& depth) {
        depth = 0;
        return ParseJSON(depth, false, 0);
    }

  private:
    bool AtEnd() const { return pos_ >= text_.size(); }

    // Reads the next token into `token`; false for malformed quoted text.
    bool ParseToken(Token& token) {
        while (!AtEnd()) {
            const std::size_t ws = WhiteSpaceAt(text_, pos_);
            if (ws == 0) break;
            pos_ += ws;
        }
        if (AtEnd()) {
            token = std::string();
            return true;
        }
        const char c = text_[pos_];
        if (IsDelimeter(c)) {
            ++pos_;
            token = std::string(1, c);
            return true;
        }
        if (c == '"') {
            ++pos_;
            return ParseQuotedString(token);
        }
        const std::size_t start = pos_;
        while (!AtEnd() && !IsDelimeter(text_[pos_]) && WhiteSpaceAt(text_, pos_) == 0) ++pos_;
        const std::string_view bare = text_.substr(start, pos_ - start);
        if (bare == "null") {
            token.reset();
        } else {
            token = std::string(bare);
        }
        return true;
    }

    bool ParseQuotedString(Token& token) {
        std::string out;
        std::uint32_t pendingHigh = 0;  // a high surrogate waiting for its low half
        const auto flushHigh = [&] {
            if (pendingHigh != 0) AppendUtf8(out, 0xFFFD);
            pendingHigh = 0;
        };
        while (true) {
            if (AtEnd()) return false;  // no closing quote
            const char c = text_[pos_++];
            if (c == '"') break;
            if (c != '\\') {
                flushHigh();
                out += c;
                continue;
            }
            if (AtEnd()) return false;  // backslash as the last character
            const char e = text_[pos_++];
            if (e == 'u') {
                // Four characters, whatever their size in bytes.
                std::uint32_t hex[4];
                for (std::uint32_t& ch : hex) {
                    if (AtEnd()) return false;
                    std::size_t length = 0;
                    ch = CharacterAt(text_, pos_, length);
                    pos_ += length;
                }
                const std::uint16_t unit = ConvertHexString(hex);
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    flushHigh();
                    pendingHigh = unit;
                } else if (unit >= 0xDC00 && unit <= 0xDFFF && pendingHigh != 0) {
                    AppendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
                    pendingHigh = 0;
                } else {
                    flushHigh();
                    // A lone low surrogate has no UTF-8 form; it becomes the replacement character.
                    AppendUtf8(out, (unit >= 0xDC00 && unit <= 0xDFFF) ? 0xFFFD : unit);
                }
                continue;
            }
            flushHigh();
            switch (e) {
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                default:
                    out += e;
                    break;  // \" \\ \/ and any other letter: the letter itself
            }
        }
        flushHigh();
        token = std::move(out);
        return true;
    }

    // One nesting level; `level` counts the recursion so that deep input fails instead of
    // overflowing the stack.
    bool ParseJSON(std::int32_t& depth, bool isArray, int level) {
        if (level > JSONParser::kMaxDepth) return false;
        Token token;
        if (!ParseToken(token) || !token) return false;
        Key key;
        bool afterColon = false;
        while (true) {
            if (token && token->empty() && AtEnd()) return true;
            if (token && (*token == "{" || *token == "[")) {
                sink_(depth, key, token);
                ++depth;
                if (!ParseJSON(depth, *token == "[", level + 1)) return false;
            } else if (token && (*token == "}" || *token == "]")) {
                --depth;
                sink_(depth, key, token);
                return true;
            } else if (token && *token == ":") {
                afterColon = true;
            } else if (token && *token == ",") {
                afterColon = false;
            } else {
                if (isArray || afterColon) {
                    sink_(depth, key, token);
                } else {
                    // A bare null in key position gives the empty key.
                    key = Key(token ? std::move(*token) : std::string());
                }
                afterColon = false;
            }
            if (!ParseToken(token)) return false;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    Sink& sink_;
};

// The tree-building callback over a stack of open lists. Entries keep the level's key by
// sharing its text.
struct AddToKVList {
    std::stack<JSONParser::KVList*>& stack;

    void operator()(std::int32_t, const Key& key, const Token& value) {
        if (stack.empty()) return;  // more closers than openers: nothing left to add to
        JSONParser::KVList& top = *stack.top();
        if (value && (*value == "{" || *value == "[")) {
            auto list = std::make_shared<JSONParser::KVList>();
            top.push_back({key, list});
            stack.push(list.get());
        } else if (value && (*value == "}" || *value == "]")) {
            stack.pop();
        } else if (value) {
            top.push_back({key, *value});
        } else {
            top.push_back({key, std::monostate{}});
        }
    }
};

bool IsAllWhiteSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t ws = WhiteSpaceAt(text, i);
        if (ws == 0) return false;
        i += ws;
    }
    return true;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (true) {
        const std::size_t at = s.find(from, i);
        if (at == std::string::npos) break;
        out.append(s, i, at - i);
        out += to;
        i = at + from.size();
    }
    out.append(s, i, std::string::npos);
    s = std::move(out);
}

}  // namespace

bool JSONParser::Parse(std::string_view text, const ParsedTokenDelegate& callback,
                       std::vector<std::any>& args) {
    const auto sink = [&](std::int32_t depth, const Key& key, const Token& value) {
        callback(depth, key.str(), value, args);
    };
    std::int32_t depth = 0;
    return Walker<decltype(sink)>(text, sink).Run(depth) && depth == 0;
}

JSONParser::ListPtr JSONParser::Parse(std::string_view text) {
    if (text.empty() || IsAllWhiteSpace(text)) return nullptr;
    KVList root;
    std::stack<KVList*> stack;
    stack.push(&root);
    AddToKVList sink{stack};
    // The tree form accepts input that simply ends inside open levels: only the walk's own
    // failure counts here, not the final depth.
    std::int32_t depth = 0;
    if (!Walker<AddToKVList>(text, sink).Run(depth)) return nullptr;
    if (root.empty() || root.front().IsNull()) return nullptr;
    return root.front().SubList();
}

StringDictionary JSONParser::JsonToDictionary(std::string_view text) {
    StringDictionary dictionary;
    const ListPtr list = Parse(text);
    if (!list) return dictionary;
    // Entries that share their key's text are one key repeated: only the last of such a run
    // is stored, so a long key is hashed once per run rather than once per value.
    for (std::size_t i = 0; i < list->size(); ++i) {
        const KeyValuePair& entry = (*list)[i];
        if (i + 1 < list->size() && !entry.key.empty() &&
            entry.key.SharesTextWith((*list)[i + 1].key))
            continue;
        const std::string* value = entry.Text();
        dictionary.Set(entry.key, value ? StringDictionary::Value(*value) : std::nullopt);
    }
    return dictionary;
}

std::string JSONParser::DictionaryToJson(const StringDictionary& dictionary) {
    std::string out = "{\n";
    bool first = true;
    for (const auto& [key, value] : dictionary) {
        if (key.empty() || !value || value->empty()) continue;
        if (!first) out += ",\n";
        first = false;
        out += "\t\"";
        out += key;
        out += "\":\"";
        out += EscapeString(*value);
        out += '"';
    }
    out += "\n}\n";
    return out;
}

namespace {

struct Replacement {
    std::string_view from;
    std::string_view to;
};

// Applies each replacement to the whole text in turn; the order is part of the format.
std::string ReplaceInOrder(std::string_view s, std::initializer_list<Replacement> replacements) {
    std::string out(s);
    for (const auto& r : replacements) ReplaceAll(out, r.from, r.to);
    return out;
}

}  // namespace

std::string JSONParser::EscapeString(std::string_view s) {
    return ReplaceInOrder(s, {{"\\", "\\\\"},
                              {"\"", "\\\""},
                              {"\r", "\\r"},
                              {"\b", "\\b"},
                              {"\f", "\\f"},
                              {"\n", "\\n"},
                              {"\t", "\\t"}});
}

std::string JSONParser::UnescapeJSON(std::string_view s) {
    return ReplaceInOrder(s, {{"\\\"", "\""},
                              {"\\\\", "\\"},
                              {"\\r", "\r"},
                              {"\\b", "\b"},
                              {"\\f", "\f"},
                              {"\\n", "\n"},
                              {"\\t", "\t"}});
}

std::string JSONParser::Utf32toUtf8(std::uint32_t u) {
    if (u > 0x1fffff) return "ERR!";
    std::string out;
    AppendUtf8(out, u);
    return out;
}

void JSONParser::Dump(const KVList& list) {
    for (const auto& entry : list) {
        if (!entry.key.empty()) engine::Log::Info(entry.key.str() + " = ");
        if (const std::string* text = entry.Text()) {
            engine::Log::Info(*text);
        } else if (const ListPtr sub = entry.SubList()) {
            Dump(*sub);
        }
    }
}

void JSONParser::Test() {
    static constexpr std::string_view kSample = R"({
    "name": "John",
    "age": 30,
    "cars": [
        { "name": "Ford", "models": [ "Fiesta", "Focus", "Mustang" ] },
        { "name": "BMW", "models": [ "320", "X3", "X5" ] },
        { "name": "Fiat", "models": [ "500", "Panda" ] }
    ]
})";
    if (const ListPtr list = Parse(kSample)) Dump(*list);
}

}  // namespace korvel
