// SettingsFile and AppSettings: files in the persistent data folder in the writer layout, replaced
// whole on every set; integers as text; a corrupt file loads empty with one warning and is kept
// aside.
#include "korvel/util/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/io/folders.h"
#include "engine/scene/world.h"
#include "korvel/util/app_settings.h"
#include "korvel/util/json_parser.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory as the persistent data path and a fresh World. The path is set
// before the world is built, so whatever a test loads first already comes from that directory.
class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        // The random suffix keeps two runs on one machine from finding each other's files.
        dir = fs::temp_directory_path() / ("korvel-settings-" + std::to_string(rd()));
        fs::create_directories(dir);
        engine::Folders::SetPersistentDataPath(dir);
        world = std::make_unique<engine::World>();  // AppSettings starts from the file again
    }
    void TearDown() override {
        // The world goes while its data path is still set, and the directory is removed last. The
        // error_code overload reports a failed removal through ec instead of throwing out of
        // TearDown.
        world.reset();
        engine::Folders::SetPersistentDataPath({});
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Read(const fs::path& file) {
        std::string text;
        EXPECT_TRUE(engine::ReadWholeFile(file, text));
        return text;
    }
    fs::path dir;
    std::unique_ptr<engine::World> world;
};

TEST_F(SettingsTest, NamesBindToJsonFilesAndFolderPartsAreCreated) {
    SettingsFile prefs("prefs");
    EXPECT_EQ(prefs.settingsPath(), dir / "prefs.json");
    EXPECT_FALSE(fs::exists(dir / "prefs.json")) << "nothing is written before a set";
    // Constructing the store is enough to create the missing "users" part; the last part, "u1",
    // becomes the file name with ".json" added.
    SettingsFile user("users/u1");
    EXPECT_TRUE(fs::is_directory(dir / "users"));
    EXPECT_EQ(user.settingsPath(), dir / "users" / "u1.json");
    user.SetString("name", "Ada");
    // The expected text comes from the JSON writer itself, so this pins the file to the writer's
    // layout without spelling that layout out here.
    EXPECT_EQ(Read(dir / "users" / "u1.json"), JSONParser::DictionaryToJson([] {
                  StringDictionary d;
                  d.Set("name", "Ada");
                  return d;
              }()));
    EXPECT_EQ(SettingsFile("users/u1").GetString("name"), "Ada") << "read back by a new store";
}

TEST_F(SettingsTest, SettingReportsAChangeAndRewritesTheFileEveryTime) {
    SettingsFile s("store");
    EXPECT_TRUE(s.SetString("a", "1"));
    // With the file gone, a write by the next set becomes visible. The store still holds "1" in
    // memory, so the set reports no change, yet the file has to come back.
    fs::remove(dir / "store.json");
    EXPECT_FALSE(s.SetString("a", "1")) << "the same value again";
    EXPECT_TRUE(fs::exists(dir / "store.json")) << "and the file is written anyway";
    EXPECT_TRUE(s.SetInt("a", 2));
    EXPECT_EQ(s.GetString("a"), "2");
}

TEST_F(SettingsTest, IntegersReadBackOrFallBackToTheDefault) {
    SettingsFile s("numbers");
    s.SetString("answer", "42");
    s.SetString("word", "forty");
    // 99999999999 is above 2147483647, the largest 32-bit int, so it falls back to the default
    // like "forty" does instead of being cut to some other number.
    s.SetString("big", "99999999999");
    s.SetString("negative", "-17");
    struct Row {
        const char* key;
        int expected;
    };
    for (const Row& row :
         {Row{"answer", 42}, Row{"word", 7}, Row{"absent", 7}, Row{"big", 7}, Row{"negative", -17}})
        EXPECT_EQ(s.GetInt(row.key, 7), row.expected) << row.key;
    // Without a second argument the fallback is 0, so a caller that must tell a stored 0 from an
    // absent key needs HasKey.
    EXPECT_EQ(s.GetInt("absent"), 0);
}

TEST_F(SettingsTest, KeyListDeleteAndEmptyValues) {
    SettingsFile s("list");
    EXPECT_FALSE(s.GetKeyList().has_value()) << "none, not an empty list";
    s.SetString("x", "1");
    s.SetString("y", "");
    ASSERT_TRUE(s.GetKeyList().has_value());
    EXPECT_EQ(*s.GetKeyList(), (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(s.HasKey("y")) << "an empty value stays in memory";
    // The two stores disagree on purpose: s answers from memory, while the new one knows only what
    // reached the disk.
    EXPECT_FALSE(SettingsFile("list").HasKey("y")) << "but the writer leaves it out of the file";
    // Delete clears the values in memory as well as the file, and the store stays usable: the next
    // set creates the file again.
    s.Delete();
    EXPECT_EQ(s.GetString("x"), "");
    EXPECT_FALSE(fs::exists(dir / "list.json"));
    s.SetString("z", "3");
    EXPECT_TRUE(fs::exists(dir / "list.json"));
}

TEST_F(SettingsTest, ACorruptFileLoadsEmptyWithOneWarningAndIsKeptAside) {
    { std::ofstream(dir / "broken.json") << "{\"a\": \"1\", \"b\": "; }
    // The capture starts before the store exists, so the warning is counted whether it comes from
    // the constructor or from the first look-up.
    engine::ScopedLogCapture log;
    SettingsFile s("broken");
    EXPECT_FALSE(s.HasKey("a"));
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1u);
    EXPECT_TRUE(log.Contains("broken.json.corrupt-1"));
    EXPECT_TRUE(fs::exists(dir / "broken.json.corrupt-1")) << "nothing of the user's is lost";
    EXPECT_FALSE(fs::exists(dir / "broken.json"));
    // The bad file has been moved away, so this set writes a new one under the old name. A second
    // store then loads it without a further warning, which the unchanged count below shows.
    s.SetString("a", "2");
    EXPECT_EQ(SettingsFile("broken").GetString("a"), "2");
    EXPECT_EQ(log.Count(engine::LogType::Warning), 1u);
}

// Keys are written unescaped: one the writer cannot write back would make the next load of the
// whole file fail and lose every other setting.
TEST_F(SettingsTest, KeysThatCannotBeWrittenBackAreRefusedAndTheRestSurvives) {
    // Unescaped, a quote would end the name early, a final backslash would escape the closing
    // quote, and a raw newline or tab is not allowed inside a JSON string.
    for (const std::string key : {"quo\"te", "back\\slash", "new\nline", "tab\tkey", "end\\"}) {
        SettingsFile s("keys");
        s.SetString("kept", "1");
        // Declared inside the loop, so the count of one applies to each key separately and not to
        // the whole list.
        engine::ScopedLogCapture log;
        EXPECT_FALSE(s.SetString(key, "v"));
        EXPECT_FALSE(s.HasKey(key));
        EXPECT_EQ(log.Count(engine::LogType::Warning, "refused the key"), 1u);
        // Only a new store shows what the file holds; s would still answer "1" from memory even if
        // the file had become unreadable.
        SettingsFile again("keys");
        EXPECT_EQ(again.GetString("kept"), "1") << JSONParser::EscapeString(key);
        EXPECT_FALSE(fs::exists(dir / "keys.json.corrupt-1")) << JSONParser::EscapeString(key);
    }
    // A file whose member names the reader takes but the writer could not write back (found by
    // fuzzing): those keys are skipped with a warning, the others load and save back intact.
    { std::ofstream(dir / "odd.json") << R"({"a": null, "b"a": "dup", "c": "3"})"; }
    engine::ScopedLogCapture log;
    SettingsFile odd("odd");
    EXPECT_EQ(odd.GetString("c"), "3");
    // Any set rewrites the whole file from memory, so this is the moment when a wrongly kept odd
    // key would reach the disk and spoil the next load.
    odd.SetString("d", "4");
    SettingsFile again("odd");
    EXPECT_EQ(again.GetString("c"), "3");
    EXPECT_EQ(again.GetString("d"), "4");
    EXPECT_FALSE(fs::exists(dir / "odd.json.corrupt-1"));
}

TEST_F(SettingsTest, ANameLeavingTheDataFolderIsRefused) {
    engine::ScopedLogCapture log;
    // Joined to the data folder, this name would point at outside.json next to it, which is why
    // the last check looks in the parent directory.
    SettingsFile s("../outside");
    EXPECT_EQ(log.Count(engine::LogType::Error, "refused"), 1u);
    EXPECT_TRUE(s.SetString("k", "v")) << "the store still works in memory";
    EXPECT_FALSE(fs::exists(dir.parent_path() / "outside.json"));
}

TEST_F(SettingsTest, AppSettingsUsesItsOwnFileLoadedOnFirstUse) {
    EXPECT_FALSE(AppSettings::HasKey("volume"));
    EXPECT_TRUE(AppSettings::SetInt("volume", 8));
    // Integers are kept as text, so "8" equals what SetInt stored and the set reports no change.
    EXPECT_FALSE(AppSettings::SetString("volume", "8"));
    EXPECT_EQ(AppSettings::GetInt("volume", 1), 8);
    EXPECT_EQ(AppSettings::GetString("missing", "d"), "d");
    EXPECT_TRUE(fs::exists(dir / "AppSettings.json"));
    // Written by someone else after the first use: not seen, and overwritten by the next set.
    { std::ofstream(dir / "AppSettings.json") << "{\"volume\": \"3\"}"; }
    EXPECT_EQ(AppSettings::GetInt("volume"), 8);
    // Replacing the world stands for a restart: the values cached since the first use are dropped
    // and the "3" on disk is read.
    world = std::make_unique<engine::World>();
    EXPECT_EQ(AppSettings::GetInt("volume"), 3) << "a new run reads the file";
}

}  // namespace
}  // namespace korvel
