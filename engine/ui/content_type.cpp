/*
 * Edits field text one code point at a time, so the character limit, erasing and the password mask
 * all count in the same unit. AppendTyped decodes each typed character, lets Accepts judge it
 * against the text built so far, and encodes it back onto the end.
 */
#include "engine/ui/content_type.h"

#include "engine/ui/font.h"

namespace engine {
namespace {

bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// True when `c` may follow `text` in a field of `type`.
bool Accepts(ContentType type, std::string_view text, char32_t c) {
    switch (type) {
        case ContentType::Standard:
        case ContentType::Password:
            // Refuses control characters, among them tab and line breaks, and DEL.
            return c >= 0x20 && c != 0x7F;
        case ContentType::Pin:
            return IsDigit(c);
        case ContentType::IntegerNumber:
            return IsDigit(c) || (c == '-' && text.empty());
        case ContentType::DecimalNumber:
            // Each character is judged alone, so unfinished text such as "-." can stand in the
            // field.
            return IsDigit(c) || (c == '-' && text.empty()) ||
                   (c == '.' && text.find('.') == std::string_view::npos);
        case ContentType::Alphanumeric:
            return IsDigit(c) || IsAsciiLetter(c);
        case ContentType::Name:
            // Accepts everything from U+00C0 up, in any script, except the multiplication and
            // division signs.
            return c == ' ' || c == '\'' || c == '-' || IsAsciiLetter(c) ||
                   (c >= 0xC0 && c != 0xD7 && c != 0xF7);
        case ContentType::EmailAddress: {
            if (c == '@') return text.find('@') == std::string_view::npos;
            static constexpr std::string_view kAllowed = "!#$%&'*+-/=?^_`{|}~.";
            // The range test comes before the cast, which could otherwise turn U+0121 into 0x21,
            // an allowed '!'.
            return IsDigit(c) || IsAsciiLetter(c) ||
                   (c < 0x80 && kAllowed.find(static_cast<char>(c)) != std::string_view::npos);
        }
    }
    return false;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // For example, U+00E9 becomes the bytes C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::size_t CodePointCount(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size();) {
        DecodeUtf8(text, i);
        ++n;
    }
    return n;
}

bool AppendTyped(std::string& text, std::string_view typed, ContentType type, int characterLimit) {
    bool changed = false;
    std::size_t count = CodePointCount(text);
    for (std::size_t i = 0; i < typed.size();) {
        const char32_t c = DecodeUtf8(typed, i);
        // Text already over the limit is not shortened; it just gains nothing.
        if (characterLimit > 0 && count >= static_cast<std::size_t>(characterLimit)) break;
        // Accepts sees the characters added in this same call: typing "1.2.3" into an empty
        // decimal field leaves "1.23". U+FFFD, the Unicode replacement character, is dropped for
        // every type.
        if (c == 0xFFFD || !Accepts(type, text, c)) continue;
        AppendUtf8(text, c);
        ++count;
        changed = true;
    }
    return changed;
}

bool EraseLast(std::string& text) {
    if (text.empty()) return false;
    // Steps back over continuation bytes (10xxxxxx) to the lead byte, so a two-byte letter goes as
    // a whole.
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    text.erase(i);
    return true;
}

std::string DisplayText(std::string_view text, ContentType type) {
    if (type != ContentType::Password) return std::string(text);
    // One star per code point, not per byte.
    return std::string(CodePointCount(text), '*');
}

}  // namespace engine
