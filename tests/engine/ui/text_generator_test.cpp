/*
 * Checks the layout of text into characters, lines and glyphs. Characters are indexed by raw byte,
 * markup included, while glyphs exist only for what is drawn, so the two lists differ in length.
 * The tests start from shared settings, change one or two of them and compare the result with
 * widths measured under the same settings. The last test covers the cache that hands out finished
 * layouts again.
 */
#include "engine/ui/text_generator.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Holds the font for as long as the settings point to it, since the settings take only a raw
// pointer. The wide rectangle keeps short texts on one line until a test narrows it.
class TextGeneratorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        font = FontLibrary::Default();
        s.font = font.get();
        s.fontSize = 20;
        s.extents = {1000, 200};
        s.pivot = {0, 1};  // local origin at the top-left corner
    }
    // Measures with the settings as they are at the time of the call, but is not held to the
    // rectangle's width: the wrapping test expects a result wider than the current extents.
    float Width(std::string_view text) { return PreferredTextSize(text, s).x; }

    std::shared_ptr<Font> font;
    TextSettings s;
};

TEST_F(TextGeneratorTest, OneEntryPerRawUnitAndMarkupHasNoWidth) {
    const std::string raw = "a<color=#FF0000>bc</color>d";
    TextLayout layout = GenerateText(raw, s);
    ASSERT_EQ(layout.characters.size(), raw.size());
    ASSERT_EQ(layout.lines.size(), 1u);
    // The opening tag fills indices 1 to 15, so tagEnd is 16, the index of b. The closing tag
    // fills 18 to 25 and d is at 26, the last of 27 entries.
    const std::size_t tagEnd = raw.find('>') + 1;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const bool markup = (i >= 1 && i < tagEnd) || (i >= raw.find("</") && i < raw.size() - 1);
        if (markup) {
            EXPECT_EQ(layout.characters[i].charWidth, 0) << i;
        } else {
            EXPECT_GT(layout.characters[i].charWidth, 0) << i;
        }
    }
    // Markup takes no room: the text is as wide as its visible letters.
    EXPECT_NEAR(layout.width, Width("abcd"), 1e-3);
    // The first letter after the tag starts where a ends, so the 15 markup entries between them do
    // not move the cursor.
    EXPECT_NEAR(layout.characters[tagEnd].cursorPos.x, layout.characters[0].charWidth, 1e-3);
    EXPECT_EQ(layout.glyphs.size(), 4u);
    EXPECT_EQ(layout.glyphs[1].color, Color(1, 0, 0, 1));
    EXPECT_FALSE(layout.glyphs[0].color.has_value());
}

TEST_F(TextGeneratorTest, WrappedColourRunSpansTwoLines) {
    const std::string raw = "see <color=#0000FF>our rules</color> now";
    // One unit of slack avoids a wrap caused by rounding. "rules now" fits in this width and "see
    // our rules" does not, so the break must fall before "rules".
    s.extents.x = Width("rules now") + 1;
    ASSERT_GT(Width("see our rules"), s.extents.x);
    TextLayout layout = GenerateText(raw, s);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[0].startCharIdx, 0);
    const int rules = static_cast<int>(raw.find("rules"));
    // Line starts are raw indices, so the tag counts: 4 + 15 + 4 = 23 here, not the 8 of the
    // visible text.
    EXPECT_EQ(layout.lines[1].startCharIdx, rules);
    const float lineHeight = layout.lines[0].height;
    EXPECT_NEAR(layout.lines[0].topY, 0, 1e-4);
    // The pivot is at the top and y points up, so each further line has a lower, negative top.
    EXPECT_NEAR(layout.lines[1].topY, -lineHeight, 1e-4);
    EXPECT_NEAR(layout.characters[rules].cursorPos.x, 0, 1e-4);
    EXPECT_NEAR(layout.characters[rules].cursorPos.y, -lineHeight, 1e-4);
    // The space before the break stays at the end of the first line.
    EXPECT_NEAR(layout.characters[rules - 1].cursorPos.y, 0, 1e-4);
}

TEST_F(TextGeneratorTest, LongWordBreaksBetweenCharactersAndNewlinesBreak) {
    // Room for three letters gives the lines "abc", "def", "g" and "h". They start at 0, 3, 6 and
    // 8, because the newline at index 7 still belongs to the third line.
    s.extents.x = Width("abc") + 0.5f;
    TextLayout layout = GenerateText("abcdefg\nh", s);
    ASSERT_EQ(layout.lines.size(), 4u);
    EXPECT_EQ(layout.lines[1].startCharIdx, 3);
    EXPECT_EQ(layout.lines[2].startCharIdx, 6);
    EXPECT_EQ(layout.lines[3].startCharIdx, 8);
    EXPECT_EQ(layout.characters[7].charWidth, 0);  // the line break itself
}

TEST_F(TextGeneratorTest, ContinuationBytesShareTheCursorWithZeroWidth) {
    // Each é is two bytes in UTF-8, which makes 5 character entries but 3 glyphs. The t can follow
    // the escape directly because it is not a hex digit.
    const std::string raw = "\xC3\xA9t\xC3\xA9";  // "été"
    TextLayout layout = GenerateText(raw, s);
    ASSERT_EQ(layout.characters.size(), 5u);
    EXPECT_GT(layout.characters[0].charWidth, 0);
    EXPECT_EQ(layout.characters[1].charWidth, 0);
    EXPECT_EQ(layout.characters[1].cursorPos, layout.characters[0].cursorPos);
    EXPECT_EQ(layout.glyphs.size(), 3u);
    EXPECT_EQ(layout.glyphs[0].codePoint, U'é');
}

TEST_F(TextGeneratorTest, PlainTextModeShowsTagsAsText) {
    s.richText = false;
    TextLayout layout = GenerateText("<b>x</b>", s);
    EXPECT_EQ(layout.glyphs.size(), 8u);
    for (const auto& c : layout.characters) EXPECT_GT(c.charWidth, 0);
}

TEST_F(TextGeneratorTest, SizeTagRaisesTheLineHeight) {
    TextLayout plain = GenerateText("ab", s);
    TextLayout big = GenerateText("a<size=40>b</size>", s);
    // The tallest size on a line sets its height, and 40 is twice the base size of 20.
    EXPECT_NEAR(big.lines[0].height, 2 * plain.lines[0].height, 1e-3);
    EXPECT_EQ(big.glyphs[1].size, 40);
}

TEST_F(TextGeneratorTest, TruncateDropsGlyphsOfLinesBelowTheRectangle) {
    TextLayout one = GenerateText("x", s);
    // Room for one and a half lines: the second line would fit only in part, so its glyph is
    // dropped whole. Lines and characters are still reported for the full text, and only the glyph
    // list shrinks.
    s.extents.y = one.lines[0].height * 1.5f;
    TextLayout truncated = GenerateText("a\nb\nc", s);
    EXPECT_EQ(truncated.lines.size(), 3u);
    EXPECT_EQ(truncated.characters.size(), 5u);
    ASSERT_EQ(truncated.glyphs.size(), 1u);
    s.verticalOverflow = VerticalOverflow::Overflow;
    EXPECT_EQ(GenerateText("a\nb\nc", s).glyphs.size(), 3u);
}

struct AlignCase {
    const char* name;
    TextAnchor anchor;
    float xFactor;  // 0 left, 0.5 centre, 1 right
    float yFactor;  // 0 upper, 0.5 middle, 1 lower
};

class TextAlignTest : public TextGeneratorTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlignTest, PlacesTheBlockInItsRectangle) {
    const auto& c = GetParam();
    s.alignment = c.anchor;
    s.pivot = {0.5f, 0.5f};
    s.extents = {300, 100};
    TextLayout layout = GenerateText("Wine", s);
    const float w = Width("Wine");
    // The centred pivot puts the left edge at -150 and the top at 50. The factor gives the share
    // of the free space that lies before the text.
    EXPECT_NEAR(layout.characters[0].cursorPos.x, -150 + (300 - w) * c.xFactor, 1e-3);
    // With factor 1 the top is 50 - (100 - height) = height - 50, so the block rests on the bottom
    // edge at -50.
    EXPECT_NEAR(layout.lines[0].topY, 50 - (100 - layout.height) * c.yFactor, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, TextAlignTest,
    ::testing::Values(AlignCase{"UpperLeft", TextAnchor::UpperLeft, 0, 0},
                      AlignCase{"UpperRight", TextAnchor::UpperRight, 1, 0},
                      AlignCase{"MiddleCenter", TextAnchor::MiddleCenter, 0.5f, 0.5f},
                      AlignCase{"LowerLeft", TextAnchor::LowerLeft, 0, 1},
                      AlignCase{"LowerCenter", TextAnchor::LowerCenter, 0.5f, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextGeneratorTest, CacheReturnsTheSameLayoutUntilSomethingChanges) {
    TextLayoutCache cache(4);
    auto a = cache.Get("hello", s);
    auto b = cache.Get("hello", s);
    EXPECT_EQ(a, b);
    EXPECT_EQ(cache.misses(), 1u);
    // The font size is part of what identifies an entry, so the same text now counts as a second
    // miss.
    s.fontSize = 21;
    auto c = cache.Get("hello", s);
    EXPECT_NE(a, c);
    EXPECT_EQ(cache.misses(), 2u);
    // Ten new texts overrun the capacity of 4, so older entries have to go while the size stays
    // within the limit.
    for (int i = 0; i < 10; ++i) cache.Get("t" + std::to_string(i), s);
    EXPECT_LE(cache.size(), 4u);
    EXPECT_EQ(cache.Get("t9", s)->glyphs.size(), 2u);
}

}  // namespace
}  // namespace engine
