/*
 * Turns a string and its settings into positioned glyphs, and keeps finished layouts for reuse.
 * GenerateText splits the text into styled spans, BuildItems measures the code points, BreakLines
 * groups the items into lines, and a last pass places them by alignment and pivot. Items point
 * into the span list, so that list must outlive them. Raw byte ranges travel with the items, which
 * lets the result hold an entry per byte. TextLayoutCache runs all this on a miss.
 */
#include "engine/ui/text_generator.h"

#include <algorithm>
#include <functional>

#include "engine/ui/rich_text.h"

namespace engine {
namespace {

// One code point (or markup run) of the raw text, as the line breaker sees it.
struct Item {
    std::size_t begin = 0;  // first raw unit
    std::size_t end = 0;    // one past the last raw unit
    char32_t codePoint = 0;
    bool markup = false;
    float advance = 0;
    float size = 0;
    const TextStyle* style = nullptr;
    bool IsSpace() const { return !markup && (codePoint == ' ' || codePoint == '\t'); }
    bool IsBreak() const { return !markup && codePoint == '\n'; }
};

struct Line {
    std::size_t firstItem = 0;
    std::size_t endItem = 0;  // one past the last item
    float width = 0;          // trailing spaces excluded
    float maxSize = 0;
};

std::vector<Item> BuildItems(std::string_view text, const std::vector<RichTextSpan>& spans,
                             const Font& font, float baseSize) {
    std::vector<Item> items;
    items.reserve(text.size());
    for (const auto& span : spans) {
        if (span.markup) {
            // Markup becomes a zero-width item, so its bytes still get character entries.
            items.push_back({span.begin, span.end, 0, true, 0, 0, &span.style});
            continue;
        }
        const float size = span.style.size.value_or(baseSize);
        for (std::size_t i = span.begin; i < span.end;) {
            const std::size_t begin = i;
            // Moves i past the code point. Cutting at the span's end keeps a broken sequence from
            // reading into the next markup, while i stays an index into the whole text.
            const char32_t cp = DecodeUtf8(text.substr(0, span.end), i);
            Item item{begin, i, cp, false, 0, size, &span.style};
            if (cp != '\n')
                item.advance = font.Advance(cp == '\t' ? ' ' : cp, size) * (cp == '\t' ? 4 : 1);
            items.push_back(item);
        }
    }
    return items;
}

// Greedy line breaking: hard breaks at '\n'; with a width limit, break after the last space of
// the line, or between characters when one word is longer than the line.
std::vector<Line> BreakLines(const std::vector<Item>& items, float maxWidth, bool wrap) {
    std::vector<Line> lines;
    Line line;
    float x = 0;
    std::size_t breakAfter = SIZE_MAX;  // item index of the last space on the line
    bool hasVisible = false;
    // Closes the current line before endItem and starts an empty one there. x is back to 0, so a
    // caller that moves items over must measure them again.
    auto finish = [&](std::size_t endItem) {
        line.endItem = endItem;
        lines.push_back(line);
        line = Line{endItem, endItem, 0, 0};
        x = 0;
        breakAfter = SIZE_MAX;
        hasVisible = false;
    };
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Item& it = items[k];
        if (it.markup) continue;
        if (it.IsBreak()) {
            // The break belongs to the line it ends; text ending in one therefore yields a further
            // empty line.
            finish(k + 1);
            continue;
        }
        if (it.IsSpace()) {
            x += it.advance;
            breakAfter = k;
            continue;
        }
        // Requiring hasVisible stops a line from breaking before its first visible character, even
        // with a limit of 0. With advances of 10 and a limit of 45, "aa bbb" reaches 40 after the
        // first b; the second would make 50, so the line ends after the space and x restarts at 10
        // for the moved b.
        if (wrap && hasVisible && x + it.advance > maxWidth + 1e-3f) {
            if (breakAfter != SIZE_MAX) {
                finish(breakAfter + 1);
                // Re-measure what moved to the new line (the part of the word before item k).
                for (std::size_t j = line.firstItem; j < k; ++j) {
                    if (items[j].markup) continue;
                    x += items[j].advance;
                    hasVisible = true;
                }
            } else {
                // Markup just before the break moves with the character it precedes.
                std::size_t start = k;
                while (start > line.firstItem && items[start - 1].markup) --start;
                finish(start);
            }
        }
        x += it.advance;
        hasVisible = true;
    }
    // The last line is closed even when empty, so empty text still has one line.
    line.endItem = items.size();
    lines.push_back(line);
    // Width without trailing spaces and the largest font size of each line.
    for (auto& l : lines) {
        float w = 0, visibleW = 0;
        for (std::size_t j = l.firstItem; j < l.endItem; ++j) {
            const Item& it = items[j];
            if (it.markup || it.IsBreak()) continue;
            l.maxSize = std::max(l.maxSize, it.size);
            w += it.advance;
            // w counts spaces too, visibleW stops at the last non-space: "ab" and two spaces at 10
            // each give 40 and 20.
            if (!it.IsSpace()) visibleW = w;
        }
        l.width = visibleW;
    }
    return lines;
}

// Share of the free width put to the left of a line.
float HorizontalFactor(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperCenter:
        case TextAnchor::MiddleCenter:
        case TextAnchor::LowerCenter:
            return 0.5f;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight:
            return 1.0f;
        default:
            return 0.0f;
    }
}

// Share of the free height put above the block.
float VerticalFactor(TextAnchor a) {
    switch (a) {
        case TextAnchor::MiddleLeft:
        case TextAnchor::MiddleCenter:
        case TextAnchor::MiddleRight:
            return 0.5f;
        case TextAnchor::LowerLeft:
        case TextAnchor::LowerCenter:
        case TextAnchor::LowerRight:
            return 1.0f;
        default:
            return 0.0f;
    }
}

}  // namespace

TextLayout GenerateText(std::string_view text, const TextSettings& s) {
    // Keeps the default font alive until the layout is done.
    std::shared_ptr<Font> fallback;
    const Font* font = s.font;
    if (!font) {
        fallback = FontLibrary::Default();
        font = fallback.get();
    }
    const std::vector<RichTextSpan> spans =
        s.richText ? ParseRichText(text)
                   : std::vector<RichTextSpan>{{0, text.size(), false, TextStyle{}}};
    const std::vector<Item> items = BuildItems(text, spans, *font, s.fontSize);
    const bool wrap = s.horizontalOverflow == HorizontalOverflow::Wrap;
    std::vector<Line> lines = BreakLines(items, s.extents.x, wrap);

    TextLayout out;
    out.characters.resize(text.size());
    out.lines.reserve(lines.size());
    out.glyphs.reserve(items.size());

    std::vector<float> heights(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line without measured characters takes the element's font size, so blank lines keep
        // their height.
        const float size = lines[i].maxSize > 0 ? lines[i].maxSize : s.fontSize;
        heights[i] = font->LineHeight(size) * s.lineSpacing;
        out.height += heights[i];
        out.width = std::max(out.width, lines[i].width);
    }
    const float w = s.extents.x, h = s.extents.y;
    const float left = -s.pivot.x * w;
    const float top = (1 - s.pivot.y) * h;
    const float bottom = -s.pivot.y * h;
    // A 100 by 30 rectangle with pivot 0.5, 0.5 has its top at 15; a block 20 high set to the
    // middle starts at 15 - 10 * 0.5 = 10. A block taller than the rectangle makes the difference
    // negative and rises above the top unless aligned to the upper edge.
    float y = top - (h - out.height) * VerticalFactor(s.alignment);

    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        const float size = line.maxSize > 0 ? line.maxSize : s.fontSize;
        const float lineTop = y;
        // All sizes on a line share the baseline set by its largest one.
        const float baseline = lineTop - font->Ascent(size) * s.lineSpacing;
        // A truncated text draws a line only if it fits whole above the bottom edge; the tolerance
        // absorbs rounding.
        const bool drawn = s.verticalOverflow == VerticalOverflow::Overflow ||
                           lineTop - heights[li] >= bottom - 1e-3f;
        float x = left + (w - line.width) * HorizontalFactor(s.alignment);
        // An empty last line has no item, so its index is one past the last byte.
        const std::size_t firstUnit =
            line.firstItem < items.size() ? items[line.firstItem].begin : text.size();
        out.lines.push_back({static_cast<int>(firstUnit), heights[li], lineTop});
        for (std::size_t j = line.firstItem; j < line.endItem; ++j) {
            const Item& it = items[j];
            for (std::size_t u = it.begin; u < it.end; ++u) {
                out.characters[u].cursorPos = Vec2{x, lineTop};
                out.characters[u].charWidth = (u == it.begin) ? it.advance : 0;
            }
            if (drawn && !it.markup && !it.IsSpace() && !it.IsBreak()) {
                PlacedGlyph g;
                g.codePoint = it.codePoint;
                g.origin = Vec2{x, baseline};
                g.size = it.size;
                g.color = it.style->color;
                g.bold = it.style->bold;
                g.italic = it.style->italic;
                g.charIndex = static_cast<int>(it.begin);
                out.glyphs.push_back(g);
            }
            x += it.advance;
        }
        y -= heights[li];
    }
    return out;
}

Vec2 PreferredTextSize(std::string_view text, const TextSettings& settings) {
    TextSettings s = settings;
    // Without wrapping, the rectangle's size no longer affects the measured width and height.
    s.horizontalOverflow = HorizontalOverflow::Overflow;
    s.verticalOverflow = VerticalOverflow::Overflow;
    TextLayout layout = GenerateText(text, s);
    return {layout.width, layout.height};
}

// ---------------------------------------------------------------------------------------------

namespace {

// Mixes in every field that TextSettings compares, so equal settings give equal hashes.
std::size_t HashOf(std::string_view text, const TextSettings& s) {
    std::size_t h = std::hash<std::string_view>{}(text);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    auto f = [&mix](float v) { mix(std::hash<float>{}(v)); };
    mix(std::hash<const void*>{}(s.font));
    f(s.fontSize);
    f(s.lineSpacing);
    // Alignment values 0 to 8 fit in bits 1 to 4, which leaves bits 5 and 6 to the overflow modes.
    mix(static_cast<std::size_t>(s.richText) | static_cast<std::size_t>(s.alignment) << 1 |
        static_cast<std::size_t>(s.horizontalOverflow) << 5 |
        static_cast<std::size_t>(s.verticalOverflow) << 6);
    f(s.extents.x);
    f(s.extents.y);
    f(s.pivot.x);
    f(s.pivot.y);
    return h;
}

}  // namespace

std::shared_ptr<const TextLayout> TextLayoutCache::Get(std::string_view text,
                                                       const TextSettings& settings) {
    const std::size_t hash = HashOf(text, settings);
    ++clock_;
    auto [first, last] = entries_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        // Different keys can share a hash, so text and settings are compared in full.
        if (it->second.text == text && it->second.settings == settings) {
            it->second.lastUse = clock_;
            return it->second.layout;
        }
    }
    ++misses_;
    if (capacity_ > 0 && entries_.size() >= capacity_) {
        // Drop the older half at once so eviction stays rare.
        std::vector<std::size_t> uses;
        uses.reserve(entries_.size());
        for (const auto& [k, e] : entries_) uses.push_back(e.lastUse);
        std::nth_element(uses.begin(), uses.begin() + uses.size() / 2, uses.end());
        // Each call stamps at most one entry, so the stamps are distinct: with 1, 2, 3, 4 the cut
        // is 3 and the first two go.
        const std::size_t cut = uses[uses.size() / 2];
        std::erase_if(entries_, [cut](const auto& kv) { return kv.second.lastUse < cut; });
        // With capacity 1 the cut is the sole entry's own stamp, so nothing was erased above.
        if (entries_.size() >= capacity_) entries_.clear();
    }
    // Callers share ownership, so a layout in use outlives its eviction.
    auto layout = std::make_shared<const TextLayout>(GenerateText(text, settings));
    entries_.emplace(hash, Entry{std::string(text), settings, layout, clock_});
    return layout;
}

void TextLayoutCache::Clear() {
    entries_.clear();
    misses_ = 0;
}

TextLayoutCache& TextLayoutCache::Shared() {
    static TextLayoutCache cache;
    return cache;
}

}  // namespace engine
