/*
 * Checks the mapping between key names and Key values in both directions: a table of spellings and
 * aliases goes through ParseKey, and a loop over the enum feeds each KeyName result back into it.
 * ParseKey reports failure by its return value and then leaves the output untouched.
 */
#include "engine/input/key.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

struct KeyNameCase {
    // Becomes part of the test's name, so it must be unique in the table and free of spaces and
    // punctuation.
    const char* name;
    const char* text;
    Key key;
};

void PrintTo(const KeyNameCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyNames : public ::testing::TestWithParam<KeyNameCase> {};

TEST_P(KeyNames, ParsesScenarioNames) {
    Key key = Key::None;
    ASSERT_TRUE(ParseKey(GetParam().text, key));
    EXPECT_EQ(key, GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Table, KeyNames,
                         ::testing::Values(KeyNameCase{"Escape", "Escape", Key::Escape},
                                           KeyNameCase{"BackIsEscape", "back", Key::Escape},
                                           KeyNameCase{"EnterIsReturn", "Enter", Key::Return},
                                           KeyNameCase{"LowerCase", "backspace", Key::Backspace},
                                           KeyNameCase{"Letter", "q", Key::Q},
                                           KeyNameCase{"Digit", "7", Key::Alpha7},
                                           KeyNameCase{"AlphaName", "Alpha0", Key::Alpha0},
                                           KeyNameCase{"Arrow", "LeftArrow", Key::LeftArrow}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyNames, EveryKeyRoundTripsAndUnknownNamesFail) {
    // Relies on the values from 1 up to Count having no gaps; a new key is covered as soon as it
    // stands before Count.
    for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
        Key parsed = Key::None;
        const Key key = static_cast<Key>(i);
        ASSERT_TRUE(ParseKey(KeyName(key), parsed)) << KeyName(key);
        EXPECT_EQ(parsed, key);
    }
    // Starts as a real key, so a failed parse that still wrote None would be noticed below.
    Key key = Key::Space;
    EXPECT_FALSE(ParseKey("", key));
    EXPECT_FALSE(ParseKey("Spacebar", key));
    EXPECT_FALSE(ParseKey("None", key));
    EXPECT_EQ(key, Key::Space);
    EXPECT_EQ(KeyName(static_cast<Key>(-3)), "None");
}

}  // namespace
}  // namespace engine
