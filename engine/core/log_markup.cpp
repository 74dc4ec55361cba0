/*
 * Turns rich-text colour tags into ANSI sequences or removes them. Both public conversions run the
 * same Convert, so they recognise the same tags and differ only in whether sequences are written.
 * Convert scans from left to right with a stack of the colours in force, and asks AnsiFor whether
 * a tag's value is a colour at all.
 */
#include "engine/core/log_markup.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace engine {
namespace {

constexpr std::string_view kOpen = "<color=";
constexpr std::string_view kClose = "</color>";
// Resets the foreground colour only; other terminal attributes stay as they are.
constexpr std::string_view kDefaultColour = "\x1b[39m";

struct NamedColour {
    std::string_view name;
    std::string_view ansi;
};

// The colour names rich text knows, as the nearest of the terminal's own colours.
constexpr NamedColour kNamed[] = {
    {"black", "\x1b[30m"},     {"red", "\x1b[31m"},    {"green", "\x1b[32m"},
    {"lime", "\x1b[92m"},      {"yellow", "\x1b[33m"}, {"orange", "\x1b[33m"},
    {"blue", "\x1b[34m"},      {"navy", "\x1b[34m"},   {"magenta", "\x1b[35m"},
    {"purple", "\x1b[35m"},    {"cyan", "\x1b[36m"},   {"aqua", "\x1b[36m"},
    {"white", "\x1b[37m"},     {"grey", "\x1b[90m"},   {"gray", "\x1b[90m"},
    {"brown", "\x1b[33m"},     {"maroon", "\x1b[31m"}, {"olive", "\x1b[33m"},
    {"teal", "\x1b[36m"},      {"silver", "\x1b[37m"}, {"darkblue", "\x1b[34m"},
    {"lightblue", "\x1b[94m"},
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The ANSI sequence of a colour value ("red", "#f00", "#ff0000", "#ff000080"); empty when the
// value is not a colour.
std::string AnsiFor(std::string_view value) {
    if (!value.empty() && value.front() == '#') {
        const std::string_view hex = value.substr(1);
        // All digits are checked before any is used, so the -1 of HexValue never enters the sums
        // below.
        for (char c : hex)
            if (HexValue(c) < 0) return {};
        int rgb[3];
        if (hex.size() == 3 || hex.size() == 4) {
            // Times 17 doubles the digit, as the short form means: "f" gives 255 and "8" gives 136
            // (0x88). A fourth digit, the alpha, is accepted and ignored.
            for (int i = 0; i < 3; ++i) rgb[i] = HexValue(hex[i]) * 17;
        } else if (hex.size() == 6 || hex.size() == 8) {
            for (std::size_t i = 0; i < 3; ++i)
                rgb[i] = HexValue(hex[2 * i]) * 16 + HexValue(hex[2 * i + 1]);
        } else {
            return {};
        }
        // The 24-bit form: "#ff8000" gives the parameters 38;2;255;128;0.
        return "\x1b[38;2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" +
               std::to_string(rgb[2]) + "m";
    }
    // Names match exactly, so "Red" is not a colour.
    for (const NamedColour& c : kNamed) {
        if (c.name == value) return std::string(c.ansi);
    }
    return {};
}

// Walks the text; `colours` decides whether tags become ANSI sequences or vanish.
std::string Convert(std::string_view text, bool colours) {
    std::string out;
    out.reserve(text.size());
    std::vector<std::string> open;  // colours in force, innermost last
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, kOpen.size(), kOpen) == 0) {
            const std::size_t end = text.find('>', i + kOpen.size());
            if (end != std::string_view::npos) {
                std::string value(text.substr(i + kOpen.size(), end - i - kOpen.size()));
                // Accepts the quoted form <color="red">. The size test keeps a lone quote from
                // counting as both the first and the last.
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                const std::string ansi = AnsiFor(value);
                // For an unknown colour `i` has not moved, so control falls to the plain copy
                // below and the tag comes out as text.
                if (!ansi.empty()) {
                    open.push_back(ansi);
                    if (colours) out += ansi;
                    i = end + 1;
                    continue;
                }
            }
        } else if (!open.empty() && text.compare(i, kClose.size(), kClose) == 0) {
            open.pop_back();
            // ANSI colours do not nest, so the outer one has to be sent again: closing blue inside
            // red writes red's sequence once more.
            if (colours) out += open.empty() ? std::string(kDefaultColour) : open.back();
            i += kClose.size();
            continue;
        }
        out += text[i++];
    }
    // A tag left unclosed would otherwise colour whatever the terminal prints next.
    if (colours && !open.empty()) out += kDefaultColour;
    return out;
}

}  // namespace

std::string StripColourTags(std::string_view text) {
    return Convert(text, false);
}

std::string ColourTagsToAnsi(std::string_view text) {
    return Convert(text, true);
}

bool IsColourTerminal(std::FILE* stream) {
    if (!stream || !isatty(fileno(stream))) return false;
    // Being set is enough, whatever the value. An unset TERM, below, still counts as a colour
    // terminal.
    if (std::getenv("NO_COLOR")) return false;
    const char* term = std::getenv("TERM");
    return !(term && std::strcmp(term, "dumb") == 0);
}

}  // namespace engine
