#pragma once
// Lays out UI text without a GPU: wrapping, alignment, rich-text styles. The result gives one
// character entry per raw text unit (a UTF-8 byte; markup, continuation bytes and line breaks have
// width 0) and one entry per line, in the text's local space: x right, y up, relative to the pivot
// of a rectangle of size `extents`.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vec.h"
#include "engine/ui/font.h"

namespace engine {

// Where a block of text sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// Long lines wrap at word boundaries (a word longer than the line breaks between characters) or
// run past the rectangle.
enum class HorizontalOverflow { Wrap, Overflow };
// Lines below the rectangle are dropped from drawing (their entries stay) or drawn anyway.
enum class VerticalOverflow { Truncate, Overflow };

struct TextSettings {
    const Font* font = nullptr;  // null: the default font
    float fontSize = 14;
    float lineSpacing = 1;
    bool richText = true;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalOverflow horizontalOverflow = HorizontalOverflow::Wrap;
    VerticalOverflow verticalOverflow = VerticalOverflow::Truncate;
    Vec2 extents{100, 30};  // the rectangle's width and height
    Vec2 pivot{0.5f, 0.5f};

    bool operator==(const TextSettings&) const = default;
};

// One raw text unit: where the cursor stands before it (x, and y = top of its line) and its width.
struct CharacterEntry {
    Vec2 cursorPos;
    float charWidth = 0;
};

// One line: index of its first raw text unit, its height and the y of its top edge.
struct LineEntry {
    int startCharIdx = 0;
    float height = 0;
    float topY = 0;
};

// One drawn glyph: origin on the baseline at the pen, in the text's local space.
struct PlacedGlyph {
    char32_t codePoint = 0;
    Vec2 origin;
    float size = 0;
    std::optional<Color> color;  // a rich-text colour; none: the text element's colour
    bool bold = false;
    bool italic = false;
    int charIndex = 0;  // raw text unit of the glyph's first byte
};

struct TextLayout {
    std::vector<CharacterEntry> characters;  // one per raw text unit
    std::vector<LineEntry> lines;            // at least one
    std::vector<PlacedGlyph> glyphs;         // drawn glyphs, in text order
    float width = 0;                         // the widest line, trailing spaces excluded
    float height = 0;                        // sum of the line heights
};

// Lays out `text` with `settings`.
TextLayout GenerateText(std::string_view text, const TextSettings& settings);

// Width and height the text needs on one line per hard line break (no wrapping).
Vec2 PreferredTextSize(std::string_view text, const TextSettings& settings);

// Keeps recent layouts by text and settings so that unchanged texts are not laid out again.
// Main thread only.
class TextLayoutCache {
  public:
    explicit TextLayoutCache(std::size_t capacity = 1024) : capacity_(capacity) {}
    // The layout of `text` with `settings`, computed on a miss.
    std::shared_ptr<const TextLayout> Get(std::string_view text, const TextSettings& settings);
    std::size_t size() const { return entries_.size(); }
    std::size_t misses() const { return misses_; }
    void Clear();
    // The cache shared by the text components.
    static TextLayoutCache& Shared();

  private:
    struct Entry {
        std::string text;
        TextSettings settings;
        std::shared_ptr<const TextLayout> layout;
        std::size_t lastUse = 0;
    };
    std::size_t capacity_;
    std::size_t clock_ = 0;
    std::size_t misses_ = 0;
    std::unordered_multimap<std::size_t, Entry> entries_;  // by hash of text and settings
};

}  // namespace engine
