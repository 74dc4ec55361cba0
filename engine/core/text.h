#pragma once
// Small text helpers shared by every layer, so that white space means the same everywhere.
#include <string>
#include <string_view>

namespace engine {

// True for the ASCII white-space characters (space, tab, line feed, vertical tab, form feed,
// carriage return), whatever the locale.
constexpr bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// `text` without its leading and trailing ASCII white space (a view into `text`).
constexpr std::string_view TrimView(std::string_view text) {
    while (!text.empty() && IsAsciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsAsciiSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A copy of `text` without its leading and trailing ASCII white space.
inline std::string Trim(std::string_view text) {
    return std::string(TrimView(text));
}

// True when `text` is empty or only ASCII white space.
constexpr bool IsBlank(std::string_view text) {
    return TrimView(text).empty();
}

}  // namespace engine
