/*
 * Checks how typed characters are filtered into a field's text, how the last one is erased and how
 * the text is shown. AppendTyped and EraseLast edit the string in place and report whether it
 * changed. Lengths count code points, not bytes.
 */
#include "engine/ui/content_type.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

struct TypedCase {
    const char* name;
    ContentType type;
    // Counts the whole text, including start; 0 means no limit. With limit 2, "0" plus "612" keeps
    // the 6 and gives "06".
    int limit;
    std::string start;
    std::string typed;
    std::string expected;
};

class AppendTypedTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(AppendTypedTest, KeepsWhatTheFieldAccepts) {
    const auto& c = GetParam();
    std::string text = c.start;
    const bool changed = AppendTyped(text, c.typed, c.type, c.limit);
    // The result must be false when nothing was accepted, as in LimitReached.
    EXPECT_EQ(changed, text != c.start);
    EXPECT_EQ(text, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendTypedTest,
    ::testing::Values(
        TypedCase{"PinDigitsOnly", ContentType::Pin, 0, "", "1a2-3", "123"},
        TypedCase{"LimitTwo", ContentType::Pin, 2, "0", "612", "06"},
        TypedCase{"LimitReached", ContentType::Pin, 2, "12", "3", "12"},
        TypedCase{"IntegerLeadingMinus", ContentType::IntegerNumber, 0, "", "-1-2", "-12"},
        TypedCase{"DecimalOnePoint", ContentType::DecimalNumber, 0, "", "1.2.3", "1.23"},
        TypedCase{"StandardDropsLineBreaks", ContentType::Standard, 0, "a", "b\nc", "abc"},
        TypedCase{"LimitCountsCodePoints", ContentType::Standard, 3, "\xC3\xA9",
                  "\xC3\xA9\xC3\xA9x", "\xC3\xA9\xC3\xA9\xC3\xA9"},
        TypedCase{"EmailOneAt", ContentType::EmailAddress, 0, "", "a@b@c.d ", "a@bc.d"},
        TypedCase{"NameLetters", ContentType::Name, 0, "", "Jo-Ann O'Neil 3", "Jo-Ann O'Neil "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContentTypeTest, EraseLastRemovesWholeCodePoints) {
    std::string t = "a\xC3\xA9";
    EXPECT_TRUE(EraseLast(t));
    EXPECT_EQ(t, "a");
    EXPECT_TRUE(EraseLast(t));
    EXPECT_FALSE(EraseLast(t));
    // Four bytes but three code points, so three stars.
    EXPECT_EQ(DisplayText("p\xC3\xA9w", ContentType::Password), "***");
    EXPECT_EQ(DisplayText("pw", ContentType::Standard), "pw");
}

}  // namespace
}  // namespace engine
