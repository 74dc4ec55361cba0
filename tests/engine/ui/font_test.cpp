/*
 * Exercises font loading, metrics, glyph bitmaps and UTF-8 decoding. FontLibrary looks fonts up by
 * name or path and falls back to its default font with a logged error when that fails, while
 * Font::LoadFile returns null and fills in an error text. The built-in font has metrics but no
 * pixels. The library keeps state between calls, so the fixture resets it around each test.
 */
#include "engine/ui/font.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace engine {
namespace {

class FontTest : public ::testing::Test {
  protected:
    // Without the reset, a name that had already failed might not be logged again, and the counts
    // of one error would depend on test order.
    void SetUp() override { FontLibrary::Reset(); }
    void TearDown() override { FontLibrary::Reset(); }
};

TEST_F(FontTest, DefaultFontHasRealMetrics) {
    ScopedLogCapture log;
    auto font = FontLibrary::Default();
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->isBuiltin());
    EXPECT_EQ(log.Count(LogType::Error), 0u);
    // Proportional: "W" is wider than "i"; advances scale linearly with the size.
    EXPECT_GT(font->Advance('W', 20), font->Advance('i', 20));
    EXPECT_FLOAT_EQ(font->Advance('W', 40), 2 * font->Advance('W', 20));
    EXPECT_GT(font->LineHeight(20), font->Ascent(20));
    EXPECT_TRUE(font->HasGlyph(U'é'));
    EXPECT_GT(font->Advance(U'€', 20), 0);  // outside the preloaded range
}

TEST_F(FontTest, RasterizesGlyphCoverage) {
    auto font = FontLibrary::Default();
    GlyphBitmap bm = font->Rasterize('A', 32);
    ASSERT_GT(bm.width, 0);
    ASSERT_GT(bm.height, 0);
    ASSERT_EQ(bm.pixels.size(), static_cast<std::size_t>(bm.width * bm.height));
    int inked = 0;
    // Counts pixels above half coverage, so a bitmap that is blank or faint fails.
    for (auto p : bm.pixels) inked += p > 128;
    EXPECT_GT(inked, 10);
    EXPECT_TRUE(font->Rasterize(' ', 32).pixels.empty());
}

TEST_F(FontTest, UnknownFontLogsOnceAndFallsBack) {
    ScopedLogCapture log;
    auto a = FontLibrary::Get("NoSuchFont");
    auto b = FontLibrary::Get("NoSuchFont");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, FontLibrary::Default());
    // Two requests, one error: the failed name is remembered.
    EXPECT_EQ(log.Count(LogType::Error, "NoSuchFont"), 1u);
    EXPECT_TRUE(log.Contains("using DejaVuSans"));
}

TEST_F(FontTest, NonFontFileIsRefusedWithItsName) {
    const std::string path = std::string(KORVEL_BINARY_DIR) + "/not_a_font.ttf";
    {
        // Closed before the load below, so the bytes have reached the file.
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("hello", f);
        std::fclose(f);
    }
    std::string error;
    EXPECT_EQ(Font::LoadFile(path, &error), nullptr);
    EXPECT_NE(error.find("not_a_font"), std::string::npos);
    ScopedLogCapture log;
    auto font = FontLibrary::Get(path);
    EXPECT_FALSE(font->isBuiltin());
    EXPECT_EQ(log.Count(LogType::Error, "not_a_font"), 1u);
}

TEST_F(FontTest, BuiltinFontKeepsLayoutWorking) {
    auto font = Font::Builtin();
    EXPECT_TRUE(font->isBuiltin());
    // Half the font size.
    EXPECT_FLOAT_EQ(font->Advance('x', 10), 5);
    EXPECT_GT(font->LineHeight(10), 0);
    EXPECT_TRUE(font->Rasterize('x', 10).pixels.empty());
}

struct Utf8Case {
    const char* name;
    std::string text;
    std::vector<char32_t> expected;
};

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, Decodes) {
    const auto& c = GetParam();
    std::vector<char32_t> got;
    // DecodeUtf8 moves i forward itself. It must do so on malformed bytes too, or this loop would
    // not end; the Truncated case yields one U+FFFD for each of its two bytes.
    for (std::size_t i = 0; i < c.text.size();) got.push_back(DecodeUtf8(c.text, i));
    EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8Test,
                         ::testing::Values(Utf8Case{"Ascii", "ab", {'a', 'b'}},
                                           Utf8Case{"TwoByte", "\xC3\xA9", {0xE9}},
                                           Utf8Case{"ThreeByte", "\xE2\x82\xAC!", {0x20AC, '!'}},
                                           Utf8Case{"FourByte", "\xF0\x9F\x8D\xB7", {0x1F377}},
                                           Utf8Case{"Truncated", "\xE2\x82", {0xFFFD, 0xFFFD}},
                                           Utf8Case{"StrayContinuation", "\x80x", {0xFFFD, 'x'}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
