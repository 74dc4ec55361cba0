#pragma once
// What an input field accepts, and the edit rule shared by the standard input field and the
// mobile text input control.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

enum class ContentType {
    Standard,       // anything
    IntegerNumber,  // digits, with one leading minus
    DecimalNumber,  // digits, one leading minus and one decimal point
    Alphanumeric,   // letters a-z, A-Z and digits
    Name,           // letters, spaces, apostrophes and hyphens
    EmailAddress,   // letters, digits and !#$%&'*+-/=?^_`{|}~.@ (one @)
    Pin,            // digits only
    Password,       // anything, shown masked
};

// Appends the typed text to `text`, dropping characters the content type refuses, line breaks
// (single-line fields) and anything beyond `characterLimit` code points (0: no limit).
// Returns true when the text changed.
bool AppendTyped(std::string& text, std::string_view typed, ContentType type, int characterLimit);

// Removes the last code point; true when something was removed.
bool EraseLast(std::string& text);

// Number of UTF-8 code points.
std::size_t CodePointCount(std::string_view text);

// The text as shown: masked with '*' for passwords.
std::string DisplayText(std::string_view text, ContentType type);

}  // namespace engine
