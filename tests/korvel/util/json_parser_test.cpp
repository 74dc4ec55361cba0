/*
 * Pins down a deliberately lenient JSON reader in its two forms: one reports tokens to a callback,
 * the other returns an ordered list, or null on failure. Walk turns the callback form into plain
 * tuples, so both forms can be held against the same text. They differ on unclosed input, which
 * the callback form refuses and the tree form accepts. The remaining tests cover the flat
 * dictionary made from the top level, the writer that turns it back into text, and the string
 * helpers.
 */
#include "korvel/util/json_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/core/log.h"

namespace korvel {
namespace {

using Call = std::tuple<int, std::string, std::optional<std::string>>;

// Runs the callback form and returns the calls it made. They are returned even when parsing fails,
// so a test that cares about success must pass `ok`; it may be left null.
std::vector<Call> Walk(std::string_view text, bool* ok = nullptr) {
    std::vector<Call> calls;
    std::vector<std::any> args;
    const bool result = JSONParser::Parse(
        text,
        [&](std::int32_t depth, const std::string& key, const std::optional<std::string>& value,
            std::vector<std::any>&) { calls.emplace_back(depth, key, value); },
        args);
    if (ok) *ok = result;
    return calls;
}

constexpr std::string_view kSample = R"({"a":"b","c":[1,null]})";

TEST(JSONParserWalk, ReportsEveryTokenWithDepthAndKey) {
    bool ok = false;
    const auto calls = Walk(kSample, &ok);
    EXPECT_TRUE(ok);
    // An opening bracket is reported at the depth outside it, its contents one deeper. A closing
    // bracket returns to the outer depth but carries the last key of the level it closes: "" for
    // the array, "c" for the object. A JSON null comes as nullopt, not as text.
    const std::vector<Call> expected{
        {0, "", "{"},          {1, "a", "b"}, {1, "c", "["}, {2, "", "1"},
        {2, "", std::nullopt}, {1, "", "]"},  {0, "c", "}"},
    };
    EXPECT_EQ(calls, expected);
}

// The argument vector is handed to the callback on every token, so a caller can pass its own data
// through without captures.
TEST(JSONParserWalk, ArgsArePassedThroughUnchanged) {
    int seen = 0;
    std::vector<std::any> args{42};
    JSONParser::Parse(
        "[1]",
        [&](std::int32_t, const std::string&, const std::optional<std::string>&,
            std::vector<std::any>& a) { seen = std::any_cast<int>(a.at(0)); },
        args);
    EXPECT_EQ(seen, 42);
}

TEST(JSONParserTree, BuildsOrderedListsWithEmptyKeysForArrayElements) {
    const auto list = JSONParser::Parse(kSample);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].key, "a");
    ASSERT_TRUE((*list)[0].Text());
    EXPECT_EQ(*(*list)[0].Text(), "b");
    EXPECT_EQ((*list)[1].key, "c");
    const auto sub = (*list)[1].SubList();
    // The array hangs below its entry as a list of its own, and its elements have empty keys where
    // an object's members have names.
    ASSERT_TRUE(sub);
    ASSERT_EQ(sub->size(), 2u);
    EXPECT_EQ((*sub)[0].key, "");
    EXPECT_EQ(*(*sub)[0].Text(), "1");
    EXPECT_EQ((*sub)[1].key, "");
    EXPECT_TRUE((*sub)[1].IsNull());
    EXPECT_FALSE((*list)[0].IsSubList());
    // Asking a text entry for its list gives null and not an empty list.
    EXPECT_EQ((*list)[0].SubList(), nullptr);
}

// Nothing is converted: 1.50 keeps its last zero, and an unquoted word is taken as it stands. Both
// "n" entries remain, because the list does not merge keys as the dictionary does.
TEST(JSONParserTree, ValuesStayTextAndDuplicateKeysStay) {
    const auto list = JSONParser::Parse(R"({"n": 1.50, "t": true, "f": false, "n": word})");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ(*(*list)[0].Text(), "1.50");
    EXPECT_EQ(*(*list)[1].Text(), "true");
    EXPECT_EQ(*(*list)[2].Text(), "false");
    EXPECT_EQ((*list)[3].key, "n");
    EXPECT_EQ(*(*list)[3].Text(), "word");
}

TEST(JSONParserTree, CommasAreOptionalAndAKeyWithoutColonIsReplaced) {
    const auto list = JSONParser::Parse(R"({"a":"1" "b":"2" "x" "y":"3"})");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[1].key, "b");
    // "x" then "y" without a colon: "y" became the key, "x" reported nothing.
    EXPECT_EQ((*list)[2].key, "y");
    EXPECT_EQ(*(*list)[2].Text(), "3");
}

TEST(JSONParserTree, StringEscapes) {
    const auto list = JSONParser::Parse(R"(["q\"b\\n\n\t\/\x", "\u20AC\u00e9", "\uD83D\uDE00"])");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 3u);
    // An escape the reader does not know, such as \x, loses its backslash and keeps its letter.
    EXPECT_EQ(*(*list)[0].Text(), "q\"b\\n\n\t/x");
    EXPECT_EQ(*(*list)[1].Text(), "\xE2\x82\xAC\xC3\xA9");
    // The two surrogate escapes join into one code point, written as four bytes of UTF-8 and not
    // as two separate characters.
    EXPECT_EQ(*(*list)[2].Text(), "\xF0\x9F\x98\x80");
}

TEST(JSONParserTree, UnicodeEscapeReadsFourCharactersNotFourBytes) {
    // The fourth character is two bytes long; it is read whole, worth ((0xE9 - 65) mod 32) + 10.
    const auto list = JSONParser::Parse("[\"\\u123\xC3\xA9\"]");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    // The digits 123 give 0x123, which moves up one place to 0x1230. The last character is worth
    // 168 mod 32 + 10 = 18, or 0x12, and adding it carries into the next digit: 0x1242.
    EXPECT_EQ(*(*list)[0].Text(), JSONParser::Utf32toUtf8(0x1242));
}

// A level keeps its key for every value after it: all those entries share one copy of the key's
// text, so a long key repeated for many values costs its length once.
TEST(JSONParserTree, RepeatedKeySharesOneCopyOfItsText) {
    const std::string longKey(64 * 1024, 'k');
    std::string text = "{\"" + longKey + "\":1";
    // Each " :n" is a value with no key before it, so it falls under the key still in force. With
    // the first value that makes 2001 entries.
    for (int i = 0; i < 2000; ++i) text += " :" + std::to_string(i);
    text += "}";
    const auto list = JSONParser::Parse(text);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2001u);
    for (const auto& entry : *list) {
        // Tests for shared storage, not for equal text. ASSERT ends the test at the first mismatch
        // instead of reporting up to 2001 of them.
        ASSERT_TRUE(entry.key.SharesTextWith(list->front().key));
    }
    EXPECT_EQ(list->front().key, longKey);
    EXPECT_EQ(*list->back().Text(), "1999");
    const auto d = JSONParser::JsonToDictionary(text);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(*d.Find(longKey), std::optional<std::string>("1999"));
    // Keys that are merely equal keep their own places and the last value wins.
    const auto dup = JSONParser::JsonToDictionary(R"({"a":1 :2, "b":3, "a":4 :5})");
    // "a" receives 1, 2, 4 and 5 in turn and ends at 5, yet stays ahead of "b" because a key keeps
    // the place of its first appearance.
    ASSERT_EQ(dup.size(), 2u);
    EXPECT_EQ(dup.begin()->first, "a");
    EXPECT_EQ(*dup.Find("a"), std::optional<std::string>("5"));
    EXPECT_EQ(*dup.Find("b"), std::optional<std::string>("3"));
}

// Inputs that give no tree; the reason is in the row name.
struct FailCase {
    const char* name;
    std::string text;
};

class JSONParserRefuses : public ::testing::TestWithParam<FailCase> {};

TEST_P(JSONParserRefuses, TreeFormIsNull) {
    EXPECT_EQ(JSONParser::Parse(GetParam().text), nullptr);
}

// A null is refused only as the first value; after another value it is accepted. In
// UnicodeEscapeCutShortByMultibyteEnd four bytes follow the u but just two characters, the 0 and a
// three-byte sign, so counting bytes would wrongly find the escape complete.
INSTANTIATE_TEST_SUITE_P(
    Cases, JSONParserRefuses,
    ::testing::Values(FailCase{"Empty", ""}, FailCase{"WhiteSpaceOnly", " \t\r\n "},
                      FailCase{"LeadingNullInObject", "{null}"},
                      FailCase{"LeadingNullInArray", "[null, 1]"},
                      FailCase{"BareWordOnly", "hello"}, FailCase{"StringOnly", "\"hello\""},
                      FailCase{"UnclosedQuote", "{\"a\":\"b"},
                      FailCase{"BackslashAtEnd", "{\"a\":\"b\\"},
                      FailCase{"ShortUnicodeEscape", "{\"a\":\"\\u12"},
                      // The closing quote is the escape's fourth character: the string never ends.
                      FailCase{"UnicodeEscapeOfThreeCharacters", "[\"\\u00\xC3\xA9\"]"},
                      FailCase{"UnicodeEscapeCutShortByMultibyteEnd", "[\"\\u0\xE2\x82\xAC"},
                      FailCase{"NestedTooDeep", std::string(JSONParser::kMaxDepth + 1, '[')},
                      FailCase{"TopLevelNull", "null"}),
    [](const auto& info) { return info.param.name; });

// The cap is inclusive: exactly kMaxDepth levels parse in both forms, and the NestedTooDeep row
// shows that one more is refused.
TEST(JSONParserDepth, NestingUpToTheCapParses) {
    const int levels = JSONParser::kMaxDepth;
    const std::string text = std::string(levels, '[') + std::string(levels, ']');
    bool ok = false;
    Walk(text, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(JSONParser::Parse(text));
}

// The nesting cap has to stop this input long before its end. `ok` starts as true so that the
// false checked below must have been set by the parser.
TEST(JSONParserDepth, VeryDeepInputFailsInBothFormsWithoutCrashing) {
    const std::string text(200000, '{');
    bool ok = true;
    Walk(text, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(JSONParser::Parse(text), nullptr);
}

// Both the array and the object are still open when the text ends. The tree form returns what it
// has gathered, so a caller cannot take a list as proof that the input was complete.
TEST(JSONParserUnclosed, TreeFormAcceptsCallbackFormRefuses) {
    const std::string text = R"({"a":"b", "c":[1)";
    bool ok = true;
    Walk(text, &ok);
    EXPECT_FALSE(ok);
    const auto list = JSONParser::Parse(text);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 2u);
}

// The word has no comma or bracket after it, so the end of the text must finish it as a value.
TEST(JSONParserUnclosed, TrailingBareNullEndsTheInput) {
    const auto list = JSONParser::Parse("[1, null");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_TRUE((*list)[1].IsNull());
}

// Only the top level is kept: "x" inside "c" does not appear. A nested object and a null both
// become nullopt, so the dictionary cannot tell them apart. Text that does not parse gives an
// empty dictionary, not an error.
TEST(JSONParserDictionary, TopLevelMembersAsTextWithNullsForListsAndNull) {
    const auto d = JSONParser::JsonToDictionary(R"({"a":"1","b":null,"c":{"x":"y"},"a":"2"})");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(*d.Find("a"), std::optional<std::string>("2"));
    EXPECT_EQ(*d.Find("b"), std::nullopt);
    EXPECT_EQ(*d.Find("c"), std::nullopt);
    EXPECT_TRUE(JSONParser::JsonToDictionary("not json").empty());
}

TEST(JSONParserWriter, ExactLayout) {
    StringDictionary empty;
    EXPECT_EQ(JSONParser::DictionaryToJson(empty), "{\n\n}\n");
    StringDictionary one;
    one.Set("a", "1");
    EXPECT_EQ(JSONParser::DictionaryToJson(one), "{\n\t\"a\":\"1\"\n}\n");
    StringDictionary two;
    two.Set("k", "v");
    two.Set("skipEmpty", "");
    two.Set("skipNull", std::nullopt);
    two.Set("", "noKey");
    two.Set("z", "w");
    // Entries with an empty value, a null value or an empty key are left out. The comma goes only
    // between entries actually written, so "k" is followed directly by "z" although three entries
    // stood between them.
    EXPECT_EQ(JSONParser::DictionaryToJson(two), "{\n\t\"k\":\"v\",\n\t\"z\":\"w\"\n}\n");
}

// Writing is not lossless: an entry with an empty value is gone after reading back, while quotes,
// control characters and multi-byte text survive.
TEST(JSONParserWriter, RoundTripKeepsValuesAndDropsEmptyOnes) {
    StringDictionary d;
    d.Set("quote", "say \"hi\"\nnext line\tand \\ back");
    d.Set("gone", "");
    d.Set("unicode", "caf\xC3\xA9");
    const auto back = JSONParser::JsonToDictionary(JSONParser::DictionaryToJson(d));
    EXPECT_EQ(back.size(), 2u);
    EXPECT_FALSE(back.Contains("gone"));
    // Find leads to an optional, hence the two dereferences: the first reaches the stored value
    // and the second its text.
    EXPECT_EQ(**back.Find("quote"), "say \"hi\"\nnext line\tand \\ back");
    EXPECT_EQ(**back.Find("unicode"), "caf\xC3\xA9");
    EXPECT_NE(JSONParser::DictionaryToJson(d).find("\\\"hi\\\"\\n"), std::string::npos);
}

TEST(JSONParserText, EscapeUnescapeAndUtf8) {
    EXPECT_EQ(JSONParser::EscapeString("a\\b\"c\r\b\f\n\t"), "a\\\\b\\\"c\\r\\b\\f\\n\\t");
    // The backslash pair becomes one backslash first, which then forms \n with the letter.
    EXPECT_EQ(JSONParser::UnescapeJSON("\\\\n"), "\n");
    EXPECT_EQ(JSONParser::UnescapeJSON("\\\"x\\\""), "\"x\"");
    EXPECT_EQ(JSONParser::Utf32toUtf8(0x41), "A");
    EXPECT_EQ(JSONParser::Utf32toUtf8(0xE9), "\xC3\xA9");
    EXPECT_EQ(JSONParser::Utf32toUtf8(0x20AC), "\xE2\x82\xAC");
    EXPECT_EQ(JSONParser::Utf32toUtf8(0x1F600), "\xF0\x9F\x98\x80");
    // UTF-8 in four bytes holds 21 bits, up to 0x1FFFFF, so this value is the first that does not
    // fit. The result is a marker text, not an exception or an empty string.
    EXPECT_EQ(JSONParser::Utf32toUtf8(0x200000), "ERR!");
    EXPECT_EQ(JSONParser::BooleanToString(true), "true");
    EXPECT_EQ(JSONParser::BooleanToString(false), "false");
}

// JSONParser::Test gives back nothing that is checked here, so the captured log is the only
// evidence that it walked its built-in sample.
TEST(JSONParserDump, LogsKeysAndValues) {
    engine::ScopedLogCapture log;
    JSONParser::Test();
    EXPECT_TRUE(log.Contains("name = "));
    EXPECT_TRUE(log.Contains("Mustang"));
    EXPECT_EQ(log.Count(engine::LogType::Info, "models = "), 3u);
}

}  // namespace
}  // namespace korvel
