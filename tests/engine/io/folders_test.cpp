/*
 * Checks how Folders chooses and guards its locations: which relative paths it accepts, how the
 * environment decides the persistent data folder, and which root supplies the media folder.
 * Explicit settings take precedence over these choices. The settings are global and the
 * environment belongs to the whole process, so the fixture and ScopedEnv put them back after use.
 */
#include "engine/io/folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>

#include "engine/core/log.h"
#include "tests/engine/io/temp_folder.h"

namespace engine {
namespace {

using testing::TempFolder;

struct ContainedCase {
    const char* name;
    const char* path;
    bool contained;
};

void PrintTo(const ContainedCase& c, std::ostream* os) {
    *os << c.name;
}

class ContainedPath : public ::testing::TestWithParam<ContainedCase> {};

// Dots matter only as a whole path part: "a..b" is an ordinary name, while "a/.." is refused
// because it names the root itself and nothing below it.
TEST_P(ContainedPath, OnlyRelativePathsThatStayBelowTheRoot) {
    EXPECT_EQ(Folders::IsContainedPath(GetParam().path), GetParam().contained);
}

INSTANTIATE_TEST_SUITE_P(Table, ContainedPath,
                         ::testing::Values(ContainedCase{"Plain", "movie.mp4", true},
                                           ContainedCase{"SubFolder", "Text/English", true},
                                           ContainedCase{"DotPart", "./a/./b", true},
                                           ContainedCase{"DotsInName", "a..b/c...mp4", true},
                                           ContainedCase{"Empty", "", false},
                                           ContainedCase{"Absolute", "/etc/passwd", false},
                                           ContainedCase{"ParentAtStart", "../secret", false},
                                           ContainedCase{"ParentInside", "a/../../b", false},
                                           ContainedCase{"ParentAtEnd", "a/..", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sets or clears environment variables for one test and restores them afterwards.
class ScopedEnv {
  public:
    // A null value clears the variable. The value is used only during construction, so a
    // temporary's c_str() will do, but the name is kept as a pointer and must outlive the object.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied into a string, because the pointer from getenv may go stale once the variable is
        // changed below.
        if (const char* old = ::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    // Empty means the variable was not set, which is not the same as set to an empty string; the
    // destructor unsets it in that case.
    std::optional<std::string> old_;
};

class FoldersTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Points at a place inside the temporary folder instead of clearing the override, so that
        // code running later in this process does not fall back to the user's real data folder.
        Folders::SetPersistentDataPath(folder_.path() / "after");
        Folders::SetMediaFolder({});
        Folders::SetContentRoot({});
    }
    TempFolder folder_;
};

TEST_F(FoldersTest, PersistentDataFolderFollowsTheEnvironment) {
    // An empty path removes the override, which would otherwise win over the environment.
    Folders::SetPersistentDataPath({});
    // Cleared for the whole test, so that a value set outside cannot decide the later blocks. The
    // inner object restores this cleared state when its block ends.
    ScopedEnv forced("KORVEL_DATA_DIR", nullptr);
    {
        ScopedEnv forcedHere("KORVEL_DATA_DIR", (folder_.path() / "forced").c_str());
        ScopedEnv xdg("XDG_DATA_HOME", (folder_.path() / "xdg").c_str());
        // Both variables are set and KORVEL_DATA_DIR wins. It is used as it stands, while the XDG
        // folder below gets "korvel" appended.
        EXPECT_EQ(Folders::PersistentDataPath(), folder_.path() / "forced");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", (folder_.path() / "xdg").c_str());
        EXPECT_EQ(Folders::PersistentDataPath(), folder_.path() / "xdg" / "korvel");
    }
    {
        // A relative XDG_DATA_HOME counts as not set, so the path is built from HOME instead.
        ScopedEnv xdg("XDG_DATA_HOME", "relative/is/ignored");
        ScopedEnv home("HOME", (folder_.path() / "home").c_str());
        EXPECT_EQ(Folders::PersistentDataPath(),
                  folder_.path() / "home" / ".local" / "share" / "korvel");
    }
    // Asking for the path created the folder, and it stays after the variable is restored.
    EXPECT_TRUE(std::filesystem::is_directory(folder_.path() / "xdg" / "korvel"));
}

TEST_F(FoldersTest, OverrideIsCreatedOnDemandWithItsParents) {
    const auto data = folder_.path() / "a" / "b" / "data";
    Folders::SetPersistentDataPath(data);
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_EQ(Folders::PersistentDataPath(), data);
    EXPECT_TRUE(std::filesystem::is_directory(data));
    EXPECT_EQ(Folders::PersistentPath("users/u1.json"), data / "users" / "u1.json");
    // A refused path comes back empty, so callers have to check for that before opening it.
    EXPECT_TRUE(Folders::PersistentPath("../escape.json").empty());
}

TEST_F(FoldersTest, UncreatableFolderIsLoggedOnce) {
    // A regular file standing where a parent folder is needed makes creation fail for every user,
    // root included, which taking away permissions would not.
    testing::WriteFile(folder_.path() / "file", "x");
    Folders::SetPersistentDataPath(folder_.path() / "file" / "data");
    ScopedLogCapture log;
    Folders::PersistentDataPath();
    // The second call fails in the same way but must not add a second error to the log.
    Folders::PersistentDataPath();
    EXPECT_EQ(log.Count(LogType::Error, "cannot create the persistent data folder"), 1u);
}

TEST_F(FoldersTest, MediaFolderDefaultsUnderTheContentRootAndRefusesEscapes) {
    Folders::SetContentRoot(folder_.path() / "content");
    Folders::SetGeneratedContentRoot(folder_.path() / "generated");
    // Neither root has media: the content root's media folder.
    EXPECT_EQ(Folders::MediaFolder(), folder_.path() / "content" / "media");
    // Only the generated content has media (the build made the videos): that one.
    std::filesystem::create_directories(folder_.path() / "generated" / "media");
    EXPECT_EQ(Folders::MediaFolder(), folder_.path() / "generated" / "media");
    // Media among the content sources comes first.
    std::filesystem::create_directories(folder_.path() / "content" / "media");
    EXPECT_EQ(Folders::MediaFolder(), folder_.path() / "content" / "media");
    // TearDown does not reset this root, so the test clears it itself.
    Folders::SetGeneratedContentRoot({});
    Folders::SetMediaFolder(folder_.path() / "media");
    // This folder was never created and content/media does exist, so an explicit setting wins
    // without a check that it is there.
    EXPECT_EQ(Folders::MediaPath("intro/movie.mp4"), folder_.path() / "media" / "intro/movie.mp4");
    EXPECT_TRUE(Folders::MediaPath("/etc/passwd").empty());
    EXPECT_TRUE(Folders::MediaPath("../content/x").empty());
}

}  // namespace
}  // namespace engine
