#pragma once
// Small text helpers shared by every layer, so that white space means the same everywhere.
#include <charconv>
#include <optional>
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

// The int a whole text spells in decimal (an optional leading '-', then digits only), or nullopt
// (empty, other characters, out of range).
inline std::optional<int> ParseInt(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace engine
