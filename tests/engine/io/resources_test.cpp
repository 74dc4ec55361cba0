/*
 * Loads content files by a path relative to the content root, with or without extension. The
 * checks cover which file wins when several share a name, how changes to an already listed folder
 * are noticed, and what is logged when nothing can be loaded. The fixture writes a small content
 * tree for each test and points the global content root at it.
 */
#include "engine/io/resources.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/io/folders.h"
#include "tests/engine/io/temp_folder.h"

namespace engine {
namespace {

using testing::TempFolder;
using testing::WriteFile;

class ResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Folders::SetContentRoot(folder_.path());
        WriteFile(folder_.path() / "Text" / "English.json", "{\"hello\":\"Hello\"}");
        WriteFile(folder_.path() / "Labels" / "AboutUs.txt", "txt");
        // The length is given because the bytes include a zero, at which a plain literal would be
        // cut to four bytes.
        WriteFile(folder_.path() / "Labels" / "AboutUs.png", std::string("\x89PNG\0\1", 6));
        WriteFile(folder_.path() / "notes", "no extension");
    }
    void TearDown() override { Folders::SetContentRoot({}); }
    TempFolder folder_;
};

TEST_F(ResourcesTest, LoadsByExactPathOrByNameWithoutExtension) {
    EXPECT_EQ(Resources::LoadText("Text/English.json"), "{\"hello\":\"Hello\"}");
    EXPECT_EQ(Resources::LoadText("Text/English"), "{\"hello\":\"Hello\"}");
    EXPECT_EQ(Resources::LoadText("notes"), "no extension");
    // Several files share the name: the first in name order wins, every time.
    EXPECT_EQ(Resources::Resolve("Labels/AboutUs"), folder_.path() / "Labels" / "AboutUs.png");
    const auto bytes = Resources::LoadBytes("Labels/AboutUs");
    ASSERT_EQ(bytes.size(), 6u);
    // The first byte is above 127 and must come back as an unsigned value, and the zero at index 4
    // must not end the data early.
    EXPECT_EQ(bytes[0], 0x89);
    EXPECT_EQ(bytes[4], 0);
}

TEST_F(ResourcesTest, FindsFilesAddedOrRemovedAfterAFolderWasListed) {
    // A folder left alone for a while, as shipped content is: its listing may be kept.
    const auto labels = folder_.path() / "Labels";
    // Writing the fixture's files has just changed the folder's time, so it is set back by an
    // hour; the changes below then give a clearly different time.
    std::filesystem::last_write_time(
        labels, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(Resources::Resolve("Labels/AboutUs"), labels / "AboutUs.png");
    // Asks again because this second answer may come from a kept listing.
    EXPECT_EQ(Resources::Resolve("Labels/AboutUs"), labels / "AboutUs.png");
    // "AboutUs.bmp" sorts before "AboutUs.png", so the new file must take over; an outdated
    // listing would still give the old one.
    WriteFile(labels / "AboutUs.bmp", "BM");
    EXPECT_EQ(Resources::Resolve("Labels/AboutUs"), labels / "AboutUs.bmp");
    // A miss must not be remembered either, since the file is created right after it and has to be
    // found.
    EXPECT_EQ(Resources::Resolve("Labels/Other"), std::filesystem::path());
    WriteFile(labels / "Other.json", "{}");
    EXPECT_EQ(Resources::Resolve("Labels/Other"), labels / "Other.json");
    std::filesystem::remove(labels / "AboutUs.bmp");
    std::filesystem::remove(labels / "AboutUs.png");
    EXPECT_EQ(Resources::Resolve("Labels/AboutUs"), labels / "AboutUs.txt");
}

struct MissingCase {
    const char* name;
    const char* path;
    // Part of the expected message, not all of it, so the table can be as exact as each case
    // needs.
    const char* logged;
};

void PrintTo(const MissingCase& c, std::ostream* os) {
    *os << c.name;
}

class ResourcesMissing : public ResourcesTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(ResourcesMissing, LogsAnErrorAndGivesAnEmptyResult) {
    ScopedLogCapture log;
    EXPECT_FALSE(Resources::Exists(GetParam().path));
    EXPECT_EQ(Resources::LoadText(GetParam().path), "");
    EXPECT_TRUE(Resources::LoadBytes(GetParam().path).empty());
    // LoadText and LoadBytes each log one error, so a count of two also shows that Exists stays
    // silent.
    EXPECT_EQ(log.Count(LogType::Error, GetParam().logged), 2u);
}

// The messages tell two failures apart: a well-formed path that matches no file, and a path
// refused for its form. "Text/English.txt" fails because a given extension is not swapped for the
// existing ".json".
INSTANTIATE_TEST_SUITE_P(
    Table, ResourcesMissing,
    ::testing::Values(MissingCase{"Absent", "Text/French", "no resource \"Text/French\""},
                      MissingCase{"WrongExtension", "Text/English.txt", "no resource"},
                      MissingCase{"Folder", "Text", "no resource"},
                      MissingCase{"Empty", "", "refused resource path"},
                      MissingCase{"Absolute", "/etc/hostname", "refused resource path"},
                      MissingCase{"Escape", "Text/../../secret", "refused resource path"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
