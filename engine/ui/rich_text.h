#pragma once
// Rich-text markup of UI texts: <color=#RRGGBB[AA]>, <color=name>, <size=N>, <b>, <i>, each closed
// by its </tag>. A tag counts as markup only when it is well formed and properly closed; anything
// else (an unclosed tag, an unknown tag, a bad value, a stray closing tag) is shown as plain text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.h"

namespace engine {

// The style in force over a visible span of text.
struct TextStyle {
    std::optional<Color> color;  // none: the text element's colour
    std::optional<float> size;   // none: the text element's font size
    bool bold = false;
    bool italic = false;
    bool operator==(const TextStyle&) const = default;
};

// A run of raw text units [begin, end): markup (not drawn, width 0) or visible text in one style.
struct RichTextSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool markup = false;
    TextStyle style;
};

// Splits raw text into markup and styled visible spans that together cover the text in order.
std::vector<RichTextSpan> ParseRichText(std::string_view raw);

// The visible text with the markup removed.
std::string StripRichText(std::string_view raw);

// Parses a colour value as rich text writes it: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a
// name (red, yellow, blue, ...); none when it is not a colour.
std::optional<Color> ParseRichTextColor(std::string_view value);

}  // namespace engine
