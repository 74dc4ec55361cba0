/*
 * Checks the static Prefs store against its JSON file in the persistent data folder. A setter
 * writes the file at once, and Reload drops the loaded values so that the next access reads the
 * disk again, which is why many tests put a Reload between a change and its check. A malformed
 * file is moved aside, an unreadable one is left alone, and a value whose write failed stays in
 * memory for a later Save.
 */
#include "engine/io/prefs.h"

#include <gtest/gtest.h>

#include <climits>

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "tests/engine/io/prefs_fixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::PrefsTest;
using testing::ReadFile;
using testing::WriteFile;

TEST_F(PrefsTest, ValuesSurviveAReloadFromDisk) {
    EXPECT_FALSE(Prefs::HasKey("ageCheck"));
    Prefs::SetInt("ageCheck", 1);
    Prefs::SetInt("min", INT_MIN);
    Prefs::SetString("name", "Zoë \"quoted\"\n");
    Prefs::SetString("empty", "");
    Prefs::Reload();
    EXPECT_TRUE(Prefs::HasKey("ageCheck"));
    EXPECT_EQ(Prefs::GetInt("ageCheck"), 1);
    EXPECT_EQ(Prefs::GetInt("min"), INT_MIN);
    EXPECT_EQ(Prefs::GetString("name"), "Zoë \"quoted\"\n");
    EXPECT_TRUE(Prefs::HasKey("empty"));
    // A stored empty string is a value like any other, so the default is not used.
    EXPECT_EQ(Prefs::GetString("empty", "default"), "");
}

TEST_F(PrefsTest, WrongTypeOrAbsentGivesTheDefault) {
    // The number under "big" is 2 to the power of 32; cut down to 32 bits it would read as 0
    // instead of giving the default.
    WriteFile(File(), R"({"big": 4294967296, "real": 1.5, "text": "42", "number": 7})");
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("text", -1), -1);
    // The getters do not convert: "42" is not parsed as a number, nor is 7 turned into text.
    EXPECT_EQ(Prefs::GetString("number", "d"), "d");
    EXPECT_EQ(Prefs::GetInt("big", -1), -1);
    EXPECT_EQ(Prefs::GetInt("real", -1), -1);
    EXPECT_EQ(Prefs::GetInt("absent", 3), 3);
    EXPECT_EQ(Prefs::GetString("absent"), "");
    // HasKey looks only at presence, so it is true even for a value that neither getter returns.
    EXPECT_TRUE(Prefs::HasKey("real"));
}

TEST_F(PrefsTest, SetReplacesAndDeleteRemovesOnDisk) {
    Prefs::SetInt("ageCheck", 1);
    Prefs::SetInt("ageCheck", 1);
    // A key holds one value whatever its type: the string takes the place of the int, so a single
    // DeleteKey leaves nothing behind.
    Prefs::SetString("ageCheck", "yes");
    Prefs::SetInt("formCompleted", 1);
    Prefs::DeleteKey("ageCheck");
    Prefs::DeleteKey("never-set");
    Prefs::Reload();
    EXPECT_FALSE(Prefs::HasKey("ageCheck"));
    EXPECT_TRUE(Prefs::HasKey("formCompleted"));
    Prefs::DeleteAll();
    Prefs::Reload();
    EXPECT_FALSE(Prefs::HasKey("formCompleted"));
}

TEST_F(PrefsTest, ValuesOfOtherTypesArePreservedOnRewrite) {
    WriteFile(File(), R"({"nested": {"a": [1, 2]}, "flag": true})");
    Prefs::Reload();
    // Setting one key rewrites the whole file, so entries that Prefs has no getter for must be
    // carried over from the load.
    Prefs::SetInt("ageCheck", 1);
    const std::string text = ReadFile(File());
    EXPECT_NE(text.find("\"nested\""), std::string::npos) << text;
    EXPECT_NE(text.find("true"), std::string::npos) << text;
}

TEST_F(PrefsTest, InvalidUtf8IsStoredWithoutThrowing) {
    // The literal is split because "b" is a hex digit and would otherwise be taken into the \xff
    // escape. The byte 0xff occurs nowhere in valid UTF-8; only the key is required to survive,
    // not the exact bytes.
    Prefs::SetString("bad", std::string("a\xff"
                                        "b"));
    Prefs::Reload();
    EXPECT_TRUE(Prefs::HasKey("bad"));
}

struct CorruptCase {
    const char* name;
    const char* content;
};

void PrintTo(const CorruptCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds the parameter through WithParamInterface, because TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class PrefsCorrupt : public PrefsTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(PrefsCorrupt, LoadsEmptyWithAWarningAndKeepsTheFileAside) {
    WriteFile(File(), GetParam().content);
    // Takes the first free name, so the broken file has to go to "corrupt-2" and must not replace
    // this one.
    WriteFile(folder_.path() / "prefs.json.corrupt-1", "an earlier casualty");
    Prefs::Reload();
    {
        ScopedLogCapture log;
        // The load happens at this first access after the Reload, so the capture opened just
        // before it catches the warning.
        EXPECT_FALSE(Prefs::HasKey("ageCheck"));
        EXPECT_EQ(log.Count(LogType::Warning, "not a valid preferences file"), 1u);
    }
    EXPECT_EQ(ReadFile(folder_.path() / "prefs.json.corrupt-2"), GetParam().content);
    EXPECT_EQ(ReadFile(folder_.path() / "prefs.json.corrupt-1"), "an earlier casualty");
    // The file was moved, not copied, which leaves the name free for the new file written by the
    // next set.
    EXPECT_FALSE(fs::exists(File()));

    Prefs::SetInt("ageCheck", 1);
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("ageCheck"), 1);
}

// Being valid JSON is not enough: an array or a bare number at the top level counts as corrupt
// too, as does anything after the closing brace.
INSTANTIATE_TEST_SUITE_P(Table, PrefsCorrupt,
                         ::testing::Values(CorruptCase{"Garbage", "\x01\x02 not json"},
                                           CorruptCase{"Truncated",
                                                       "{\n\t\"ageCheck\": 1,\n\t\"na"},
                                           CorruptCase{"Empty", ""}, CorruptCase{"Array", "[1, 2]"},
                                           CorruptCase{"Number", "1"},
                                           CorruptCase{"TrailingJunk", "{\"ageCheck\": 1} {}"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, FailedWriteKeepsTheValueAndSaveRetriesIt) {
    Prefs::SetInt("formCompleted", 1);
    fs::create_directory(folder_.path() / "prefs.json.tmp");  // blocks the temporary file
    {
        ScopedLogCapture log;
        Prefs::SetInt("ageCheck", 1);
        EXPECT_EQ(log.Count(LogType::Error, "prefs.json.tmp"), 1u);
        EXPECT_EQ(Prefs::GetInt("ageCheck"), 1);
        EXPECT_FALSE(Prefs::Save());
    }
    // The failed write went no further than the temporary name, so the file still holds its
    // earlier content without the new key.
    EXPECT_EQ(ReadFile(File()).find("ageCheck"), std::string::npos);
    fs::remove(folder_.path() / "prefs.json.tmp");
    // The value from the failed set is still pending in memory, so Save can write it without
    // another set.
    EXPECT_TRUE(Prefs::Save());
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("ageCheck"), 1);
    EXPECT_EQ(Prefs::GetInt("formCompleted"), 1);
}

// Unreadable is treated differently from corrupt: the content is unknown, so the file is neither
// moved aside nor replaced, and new values live in memory only.
TEST_F(PrefsTest, UnreadableFileIsNeverOverwritten) {
    fs::create_directory(File());  // exists, cannot be read as a file
    Prefs::Reload();
    ScopedLogCapture log;
    Prefs::SetInt("ageCheck", 1);
    EXPECT_EQ(Prefs::GetInt("ageCheck"), 1);  // this run still sees it
    EXPECT_FALSE(Prefs::Save());
    EXPECT_GE(log.Count(LogType::Error, "not writing"), 1u);
    EXPECT_TRUE(fs::is_directory(File()));
}

// Creating a World reloads the stored preferences: a change made by another process shows.
TEST_F(PrefsTest, StaticResetReloadsFromDisk) {
    Prefs::SetInt("ageCheck", 1);
    WriteFile(File(), R"({"formCompleted": 1})");
    // The loaded values still answer, although the file no longer contains this key; only the
    // reset makes Prefs look at the disk again.
    EXPECT_TRUE(Prefs::HasKey("ageCheck"));
    StaticReset::RunAll();
    EXPECT_FALSE(Prefs::HasKey("ageCheck"));
    EXPECT_TRUE(Prefs::HasKey("formCompleted"));
}

TEST_F(PrefsTest, ChangingTheDataFolderSwitchesStores) {
    Prefs::SetInt("ageCheck", 1);
    Folders::SetPersistentDataPath(folder_.path() / "other");
    // The store follows the folder without a Reload, and the first folder's value is back once the
    // path returns to it.
    EXPECT_FALSE(Prefs::HasKey("ageCheck"));
    Folders::SetPersistentDataPath(folder_.path());
    EXPECT_TRUE(Prefs::HasKey("ageCheck"));
}

}  // namespace
}  // namespace engine
