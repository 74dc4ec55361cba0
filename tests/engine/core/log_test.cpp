// The console and file sinks of the log: colour tags as terminal colours or removed, time stamps
// and a header line per run in the log file.
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/log_markup.h"

namespace engine {
namespace {

// `plain` is the text with recognised tags removed and `ansi` the text with them turned into
// terminal escapes. A tag that is not recognised stays in both.
struct MarkupCase {
    const char* name;
    std::string text;
    std::string plain;
    std::string ansi;
};

class LogColourTags : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(LogColourTags, TerminalColoursOrNothing) {
    EXPECT_EQ(StripColourTags(GetParam().text), GetParam().plain);
    EXPECT_EQ(ColourTagsToAnsi(GetParam().text), GetParam().ansi);
}

// Closing a tag goes back to the enclosing colour, not straight to the default: in "Nested" the
// inner close emits 33 (yellow) again and only the outer one emits 39, the default foreground.
// "Hex" turns ff, 80 and 00 into 255, 128 and 0. For an unknown colour the matching close tag
// stays as text too.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogColourTags,
    ::testing::Values(
        MarkupCase{"NoTags", "plain text", "plain text", "plain text"},
        MarkupCase{"Named", "a <color=red>b</color> c", "a b c", "a \x1b[31mb\x1b[39m c"},
        MarkupCase{"Nested", "<color=yellow>x<color=blue>y</color>z</color>", "xyz",
                   "\x1b[33mx\x1b[34my\x1b[33mz\x1b[39m"},
        MarkupCase{"Hex", "<color=#ff8000>o</color>", "o", "\x1b[38;2;255;128;0mo\x1b[39m"},
        MarkupCase{"UnclosedIsResetAtTheEnd", "<color=red>left open", "left open",
                   "\x1b[31mleft open\x1b[39m"},
        MarkupCase{"UnknownColourStaysText", "<color=sparkly>x</color>", "<color=sparkly>x</color>",
                   "<color=sparkly>x</color>"},
        MarkupCase{"StrayCloseStaysText", "a</color>", "a</color>", "a</color>"},
        MarkupCase{"UnterminatedTagStaysText", "<color=red", "<color=red", "<color=red"}),
    [](const auto& info) { return info.param.name; });

TEST(LogConsoleSink, LineWithoutColoursOnAPipe) {
    const LogMessage m{"Tracker <color=red>lost</color>", "x.cpp:3", LogType::Warning};
    EXPECT_EQ(ConsoleSink::FormatLine(m, false), "[warning] Tracker lost (x.cpp:3)");
    EXPECT_EQ(ConsoleSink::FormatLine(m, true), "[warning] Tracker \x1b[31mlost\x1b[39m (x.cpp:3)");
    // A file is not a terminal: what a sink writes there carries no tags and no escapes.
    const auto path =
        std::filesystem::temp_directory_path() /
        ("korvel-console-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // "w+" lets the test read back through the handle the sink wrote to.
    std::FILE* file = std::fopen(path.c_str(), "w+");
    ASSERT_TRUE(file);
    ConsoleSink(file).Write(m);
    // C requires a flush or a reposition between writing and reading on one stream; this does it
    // and returns to the start.
    std::rewind(file);
    char line[128] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, file));
    std::fclose(file);
    std::filesystem::remove(path);
    // fgets keeps the line end, so this also checks that Write adds the newline that FormatLine
    // leaves out.
    EXPECT_STREQ(line, "[warning] Tracker lost (x.cpp:3)\n");
}

// Line ends are dropped, and a file that cannot be opened gives an empty list.
std::vector<std::string> Lines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(LogFileSink, TimeStampPerLineAndHeaderPerRun) {
    const auto path = std::filesystem::temp_directory_path() / "korvel-log-file-sink-test.log";
    // The sink appends, so a file left by an earlier run would push the count above four.
    std::filesystem::remove(path);
    {
        // The scope destroys this sink before the next one opens the same path, as two separate
        // runs would.
        FileSink first(path.string(), "korvel run: one.json");
        // With an empty source location the line ends after the text, without parentheses.
        first.Write({"<color=blue>hello</color>", "", LogType::Info});
    }
    {
        FileSink second(path.string(), "korvel run: two.json");
        second.Write({"bad", "y.cpp:9", LogType::Error});
    }
    const auto lines = Lines(path);
    std::filesystem::remove(path);
    // ASSERT stops the test here, since the checks below index up to lines[3].
    ASSERT_EQ(lines.size(), 4u);
    // A UTC time with milliseconds and a trailing space. regex_match has to cover the whole line,
    // so anything extra before or after fails.
    const std::string stamp = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )";
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(stamp + R"(==== korvel run: one\.json \(pid \d+\) ====)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + R"(\[info\] hello)"))) << lines[1];
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex(stamp + R"(==== korvel run: two\.json \(pid \d+\) ====)")))
        << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(stamp + R"(\[error\] bad \(y\.cpp:9\))")))
        << lines[3];
}

}  // namespace
}  // namespace engine
