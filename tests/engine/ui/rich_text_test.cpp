/*
 * Checks how raw text is split into visible spans and markup spans, and which style each visible
 * span carries. The shape suite writes the spans back as bracketed text, so one string comparison
 * covers order, extent and kind. The other tests look at the styles inside nested tags, the
 * stripped text and the accepted colour notations. Markup that is malformed, unknown or unpaired
 * is expected to stay visible as text.
 */
#include "engine/ui/rich_text.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The markup that survives parsing, written back as text: visible spans in [], markup in {}.
std::string Shape(std::string_view raw) {
    std::string out;
    // Spans hold begin and end offsets into the raw string, with end exclusive, so the length is
    // end - begin.
    for (const auto& s : ParseRichText(raw)) {
        const auto piece = raw.substr(s.begin, s.end - s.begin);
        out += s.markup ? "{" : "[";
        out += piece;
        out += s.markup ? "}" : "]";
    }
    return out;
}

struct ShapeCase {
    const char* name;
    std::string raw;
    std::string shape;
};

class RichTextShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(RichTextShapeTest, SplitsMarkupFromText) {
    EXPECT_EQ(Shape(GetParam().raw), GetParam().shape);
}

// A rejected tag merges with the text around it into one span, as UnclosedTagIsText shows with a
// single pair of brackets. In CrossedTagsKeepOuter the </b> closes <b> while <i> is still open;
// <i> then counts as unpaired and stays text, and so does the </i> left over after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextShapeTest,
    ::testing::Values(
        ShapeCase{"Plain", "hello", "[hello]"},
        ShapeCase{"ColourRun", "a<color=#FF0000>bc</color>d",
                  "[a]{<color=#FF0000>}[bc]{</color>}[d]"},
        ShapeCase{"NamedColour", "<color=red>x</color>", "{<color=red>}[x]{</color>}"},
        ShapeCase{"Nested", "<b><i>x</i></b>", "{<b>}{<i>}[x]{</i>}{</b>}"},
        ShapeCase{"UnclosedTagIsText", "a<color=#FF0000>bc", "[a<color=#FF0000>bc]"},
        ShapeCase{"StrayCloseIsText", "ab</color>", "[ab</color>]"},
        ShapeCase{"UnknownTagIsText", "<blink>x</blink>", "[<blink>x</blink>]"},
        ShapeCase{"BadColourIsText", "<color=#12>x</color>", "[<color=#12>x</color>]"},
        ShapeCase{"BadSizeIsText", "<size=big>x</size>", "[<size=big>x</size>]"},
        ShapeCase{"CrossedTagsKeepOuter", "<b><i>x</b></i>", "{<b>}[<i>x]{</b>}[</i>]"},
        ShapeCase{"NoClosingBracket", "a<color=red", "[a<color=red]"},
        ShapeCase{"LessThanInText", "1 < 2 <b>x</b>", "[1 < 2 ]{<b>}[x]{</b>}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichTextTest, StylesFollowTheOpenTags) {
    const std::string raw = "<size=30>A<color=#00FF0080>B</color></size>C";
    auto spans = ParseRichText(raw);
    std::vector<RichTextSpan> visible;
    for (auto& s : spans)
        if (!s.markup) visible.push_back(s);
    // The visible spans are A, B and C. B keeps the outer size and adds its own colour, and C is
    // back to the default style because both tags are closed by then.
    ASSERT_EQ(visible.size(), 3u);
    EXPECT_EQ(visible[0].style.size, 30.0f);
    EXPECT_FALSE(visible[0].style.color.has_value());
    EXPECT_EQ(visible[1].style.size, 30.0f);
    ASSERT_TRUE(visible[1].style.color.has_value());
    EXPECT_FLOAT_EQ(visible[1].style.color->g, 1.0f);
    // The last hex pair is the alpha: 80 is 128, so 128 / 255.
    EXPECT_NEAR(visible[1].style.color->a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(visible[2].style, TextStyle{});
    EXPECT_EQ(StripRichText(raw), "ABC");
}

TEST(RichTextTest, ColourValues) {
    // Eight digits carry an alpha; the six-digit and three-digit forms below come out with alpha
    // 1.
    EXPECT_EQ(ParseRichTextColor("#FF0010FF"), Color(1, 0, 16 / 255.0f, 1));
    EXPECT_EQ(ParseRichTextColor("#000FFF"), Color(0, 15 / 255.0f, 1, 1));
    EXPECT_EQ(ParseRichTextColor("#F00"), Color(1, 0, 0, 1));
    // Quotes around a colour name are accepted and ignored.
    EXPECT_EQ(ParseRichTextColor("\"blue\""), Color(0, 0, 1, 1));
    EXPECT_FALSE(ParseRichTextColor("#GG0000").has_value());
    EXPECT_FALSE(ParseRichTextColor("reddish").has_value());
    EXPECT_FALSE(ParseRichTextColor("").has_value());
}

}  // namespace
}  // namespace engine
