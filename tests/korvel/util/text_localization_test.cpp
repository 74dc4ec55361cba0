// TextLocalization: keys resolved through groups of the localisation document, the document
// chosen by the device language from the desktop runtime's locale with English as the fallback,
// and missing or unparseable documents; the shipped documents.
#include "korvel/util/text_localization.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "engine/core/log.h"
#include "engine/io/folders.h"
#include "engine/io/resources.h"
#include "engine/scene/world.h"
#include "engine/ui/text.h"
#include "korvel/util/json_parser.h"
#include "korvel/util/json_well_formed.h"
#include "korvel/util/system_language.h"
#include "platform/android/desktop_runtime.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// "Title" occurs at the top and inside "Menu" with different values, so the shown text tells which
// level a search ended on. "Plain" is a string where a path may expect a group.
constexpr const char* kEnglish =
    R"({"Title": "Top", "Menu": {"Title": "Hello", "Deep": {"Name": "Nested"}},
  "Plain": "text"})";

// Points the content root at a temporary folder with a Text directory, so the tests supply their
// own documents. Documents are written before the first frame that needs them, and Locale comes
// before Localized, because it replaces the world that holds the created texts.
class TextLocalizationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        root = fs::temp_directory_path() / ("korvel-text-" + std::to_string(rd()));
        fs::create_directories(root / "Text");
        engine::Folders::SetContentRoot(root);
        Locale("en_US");
    }
    void TearDown() override {
        // The world and its texts go before the content root and the locale are reset. The empty
        // runtime configuration keeps the last test's locale from leaking into the next one.
        world.reset();
        engine::Folders::SetContentRoot({});
        platform::android::InstallDesktopRuntime({});
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void Locale(const char* name) {
        // The locale is installed before the new world is made, so the first look-up in that world
        // already sees it. Text pointers obtained earlier belong to the old world and must not be
        // used afterwards.
        platform::android::DesktopConfig config;
        config.locale = name;
        platform::android::InstallDesktopRuntime(config);
        world = std::make_unique<engine::World>();  // a new run reads the document again
    }
    void Document(const std::string& language, const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the document is complete before anything reads it.
        std::ofstream(root / "Text" / (language + ".json")) << text;
    }
    engine::Text* Localized(const std::string& key, const std::string& sceneText = "scene") {
        engine::SceneObject* o = world->CreateObject("Text");
        auto* text = o->AddComponent<engine::Text>();
        text->SetText(sceneText);
        // The key is assigned after the component has been added. That is early enough, because
        // the text is replaced only at the end of the frame, and until then sceneText stays
        // visible.
        o->AddComponent<TextLocalization>()->key = key;
        return text;
    }
    fs::path root;
    std::unique_ptr<engine::World> world;
};

TEST_F(TextLocalizationTest, KeysWalkGroupsSeparatedBySlashOrBar) {
    Document("English", kEnglish);
    struct Row {
        const char* key;
        const char* shown;
    };
    // "Missing/Title" stays at the top level after the unknown part and so finds "Top".
    // "Menu//Title" has already entered Menu when it meets the empty part, stays there and finds
    // "Hello".
    const Row rows[] = {
        {"Menu/Title", "Hello"},  {"Menu|Title", "Hello"}, {"Menu/Deep|Name", "Nested"},
        {"Title", "Top"},          // the top level only
        {"Missing/Title", "Top"},  // a part not found leaves the search where it is
        {"Plain/Title", "scene"},  // a string is not a group
        {"Menu", "scene"},         // a group is not a text
        {"Menu//Title", "Hello"},  // an empty part is a name not found
    };
    std::vector<engine::Text*> texts;
    // All texts are created before the single Step, so one frame has to resolve every one of them.
    for (const Row& row : rows) texts.push_back(Localized(row.key));
    engine::ScopedLogCapture log;
    EXPECT_EQ(texts[0]->text(), "scene") << "nothing before the end of the frame";
    world->Step();
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i]->text(), rows[i].shown) << rows[i].key;
    // The filter would also match longer keys such as Menu/Title, so a count of one shows as well
    // that none of those reported a failure.
    EXPECT_EQ(log.Count(engine::LogType::Error, "Failed to find localization key: Menu"), 1u);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Failed to find localization key: Plain/Title"),
              1u);
}

TEST_F(TextLocalizationTest, TheDeviceLanguagePicksTheDocumentWithEnglishAsFallback) {
    Document("English", R"({"Menu": {"Title": "Menu"}})");
    Document("German", R"({"Menu": {"Title": "Menü"}})");
    Document("French", R"({"Menu": {"Title": "Carte"}})");
    struct Row {
        const char* locale;
        const char* shown;
    };
    // Region and encoding do not matter here: de_DE.UTF-8 gives German and fr_CA gives French.
    // ja_JP has no document and "C" names no language, so both end at English.
    for (const Row& row : {Row{"de_DE.UTF-8", "Menü"}, Row{"fr_CA", "Carte"}, Row{"ja_JP", "Menu"},
                           Row{"C", "Menu"}}) {
        Locale(row.locale);
        engine::Text* text = Localized("Menu/Title");
        world->Step();
        EXPECT_EQ(text->text(), row.shown) << row.locale;
    }
}

TEST_F(TextLocalizationTest, WithoutEnglishEveryTextKeepsItsSceneText) {
    Document("German", R"({"Menu": {"Title": "Menü"}})");
    // Neither an Italian nor an English document exists, so the fallback fails too. The German one
    // is present but must not be picked just because it is there.
    Locale("it_IT");
    engine::ScopedLogCapture log;
    engine::Text* text = Localized("Menu/Title");
    // Several frames are run so that an error repeated on each frame would push the counts below
    // above one.
    world->StepFrames(3);
    EXPECT_EQ(text->text(), "scene");
    EXPECT_EQ(log.Count(engine::LogType::Error, "Could not load: Text/English"), 1u);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Failed to load text for locaization!"), 1u);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Failed to find localization key: Menu/Title"), 1u);
}

TEST_F(TextLocalizationTest, AnUnparseableDocumentIsReportedAndTriedAgainByTheNextText) {
    Document("English", R"({"Menu": {"Title": "Hello"})");  // one brace short
    engine::ScopedLogCapture log;
    engine::Text* first = Localized("Menu/Title");
    // The second frame shows that the first text does not retry by itself; the parse error is
    // still logged once.
    world->StepFrames(2);
    EXPECT_EQ(first->text(), "scene");
    EXPECT_EQ(log.Count(engine::LogType::Error, "Could not parse: Text/English"), 1u);
    // The document is repaired while the same world keeps running. The second text shows "Hello"
    // only if the failed load was not remembered as the final result.
    Document("English", R"({"Menu": {"Title": "Hello"}})");
    engine::Text* second = Localized("Menu/Title");
    world->Step();
    EXPECT_EQ(second->text(), "Hello");
    EXPECT_EQ(log.Count(engine::LogType::Error, "Could not parse"), 1u);
}

TEST(SystemLanguage, IsoCodesMapToTheEnginesLanguageNames) {
    EXPECT_EQ(SystemLanguage::FromIsoCode("en"), "English");
    // Codes match regardless of case. Chinese also needs the region to choose between the
    // simplified and traditional names, and an unknown code gives "Unknown" instead of an empty
    // name.
    EXPECT_EQ(SystemLanguage::FromIsoCode("DE"), "German");
    EXPECT_EQ(SystemLanguage::FromIsoCode("zh", "CN"), "ChineseSimplified");
    EXPECT_EQ(SystemLanguage::FromIsoCode("zh", "TW"), "ChineseTraditional");
    EXPECT_EQ(SystemLanguage::FromIsoCode("xx"), "Unknown");
}

// Every texts' member names, "/"-joined, of a parsed document.
void Keys(const JSONParser::KVList& list, const std::string& prefix, std::set<std::string>& out) {
    for (const auto& entry : list) {
        // A group adds its name to the prefix and is searched in turn; only members that are not
        // groups are recorded. {"Menu": {"Title": "x"}} gives the single entry "Menu/Title". The
        // set makes the order of members irrelevant.
        if (auto sub = entry.SubList())
            Keys(*sub, prefix + entry.key.str() + "/", out);
        else
            out.insert(prefix + entry.key.str());
    }
}

TEST(ShippedTexts, EveryLanguageHasTheSameKeysAsEnglish) {
    engine::World world;
    std::set<std::string> english;
    // English has to stay first: its keys become the reference that the later languages are
    // compared with.
    const std::vector<std::string> languages = {"English", "French", "German", "Spanish",
                                                "Italian"};
    for (const std::string& language : languages) {
        const std::string text = engine::Resources::LoadText("Text/" + language);
        // ASSERT leaves the test on a malformed document, before the parse result is dereferenced
        // below.
        ASSERT_TRUE(JsonWellFormed(text)) << language;
        std::set<std::string> keys;
        Keys(*JSONParser::Parse(text), "", keys);
        if (language == "English") english = keys;
        EXPECT_EQ(keys, english) << language;
    }
    // Equal key sets would not reveal a key missing from all five documents, so these are also
    // checked by name.
    for (const char* key :
         {"None/Title", "None/Label", "None/Description", "None/Label1", "None/Tasting"})
        EXPECT_EQ(english.count(key), 1u) << key;
}

// The age gate fills the legal age into its two texts; the form shows these options for the
// scene's option texts, which English shows as they are.
TEST(ShippedTexts, AgeGateTextsCarryTheAgeAndEveryGenderOptionIsNamed) {
    struct Row {
        const char* locale;
        const char* language;
    };
    for (const Row& row : {Row{"en", "English"}, Row{"fr", "French"}, Row{"de", "German"},
                           Row{"es", "Spanish"}, Row{"it", "Italian"}}) {
        platform::android::DesktopConfig config;
        config.locale = row.locale;
        platform::android::InstallDesktopRuntime(config);
        engine::World world;  // a new run reads the document of that language
        for (const char* key : {"AgeGate/Title", "AgeGate/Sorry"}) {
            // Looked up directly, with no scene object or frame involved. The result can be empty,
            // so it is asserted before it is dereferenced.
            const auto text = TextLocalization::Localized(key);
            ASSERT_TRUE(text) << row.language << " " << key;
            EXPECT_NE(text->find("<age>"), std::string::npos) << row.language << " " << key;
        }
        for (const char* option : {"Prefer not to say", "Female", "Male", "Other"}) {
            // The option's own wording is the last part of the key. Its spaces are harmless
            // because only slash and bar separate parts.
            const auto shown =
                TextLocalization::Localized(std::string("Sweepstakes/GenderOptions/") + option);
            ASSERT_TRUE(shown) << row.language << " " << option;
            // English must return the option word for word; the other languages only have to have
            // an entry.
            if (std::string(row.language) == "English") {
                EXPECT_EQ(*shown, option);
            }
        }
    }
    // No fixture cleans up here, so the Italian locale of the last row is cleared by hand.
    platform::android::InstallDesktopRuntime({});
}

}  // namespace
}  // namespace korvel
