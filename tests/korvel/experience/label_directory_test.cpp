// LabelDirectory and ImageHelper: the six localisation keys built from lastDetected, the texts
// they show with the shipped English document, and the label picture from the app resources.
#include "korvel/experience/label_directory.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/gfx/texture.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "korvel/experience/image_helper.h"
#include "korvel/util/text_localization.h"
#include "platform/android/desktop_runtime.h"

namespace korvel {
namespace {

// Both tests build their panel in a world of their own; KeyOf and TextOf then look objects up by
// path under that panel.
class LabelDirectoryTest : public ::testing::Test {
  protected:
    // The en_GB runtime is installed before the world exists, so the panel built later already
    // finds the locale that the English texts in the first test depend on.
    void SetUp() override {
        platform::android::DesktopConfig config;
        config.locale = "en_GB";
        platform::android::InstallDesktopRuntime(config);
        world = std::make_unique<engine::World>();
    }
    // The world goes first, while the runtime it was created under is still installed; a default
    // configuration then replaces en_GB so the locale does not carry over into later tests.
    void TearDown() override {
        world.reset();
        platform::android::InstallDesktopRuntime({});
    }
    // A localised child starts with the text "scene " plus its name, for example "scene Title", so
    // a test can tell an untouched text from a translated one.
    engine::SceneObject* Child(const std::string& name, engine::SceneObject* parent,
                               bool localized = false) {
        engine::SceneObject* o = world->CreateObject(name, &parent->transform());
        o->AddComponent<engine::UIRect>();
        if (localized) {
            o->AddComponent<engine::Text>()->SetText("scene " + name);
            o->AddComponent<TextLocalization>();
        }
        return o;
    }
    // The panel: TabGroup/Tab0|Tab1/Title/Label/Description, each text with a localisation.
    LabelDirectory* Panel() {
        engine::SceneObject* root = world->CreateObject("LabelPanel");
        root->AddComponent<engine::UIRect>();
        // The root stays inactive until the whole tree and the directory are in place, so
        // activation meets a complete panel.
        root->SetActive(false);
        engine::SceneObject* group = Child("TabGroup", root);
        for (const char* tab : {"Tab0", "Tab1"}) {
            // The calls nest from the inside out: the tab is made without a text, Title sits in
            // it, Label in Title and Description in Label, giving paths such as
            // Tab0/Title/Label/Description.
            engine::SceneObject* title = Child("Title", Child(tab, group), true);
            Child("Description", Child("Label", title, true), true);
        }
        auto* directory = root->AddComponent<LabelDirectory>();
        root->SetActive(true);
        return directory;
    }
    // The path is relative to TabGroup and must name an object that has a TextLocalization,
    // because the lookup results are dereferenced directly.
    std::string KeyOf(const char* path) {
        return world->Find(std::string("LabelPanel/TabGroup/") + path)
            ->GetComponent<TextLocalization>()
            ->key;
    }
    std::string TextOf(const char* path) {
        return world->Find(std::string("LabelPanel/TabGroup/") + path)
            ->GetComponent<engine::Text>()
            ->text();
    }
    std::unique_ptr<engine::World> world;
};

TEST_F(LabelDirectoryTest, KeysComeFromLastDetectedAndTextsFromTheLocalisation) {
    EXPECT_EQ(LabelDirectory::lastDetected, "None");
    LabelDirectory* directory = Panel();
    EXPECT_EQ(LabelDirectory::Instance(), directory);
    EXPECT_EQ(directory->detected(), "None");
    struct Row {
        const char* path;
        const char* key;
        const char* english;
    };
    // The tabs share the Title key, but the second uses Label1 and Tasting where the first uses
    // Label and Description.
    const Row rows[] = {
        {"Tab0/Title", "None/Title", "Our Wines"},
        {"Tab0/Title/Label", "None/Label", "Scan a label"},
        {"Tab0/Title/Label/Description", "None/Description",
         "Point your camera at a bottle of our wine to see its story come to life."},
        {"Tab1/Title", "None/Title", "Our Wines"},
        {"Tab1/Title/Label", "None/Label1", "Tasting notes"},
        {"Tab1/Title/Label/Description", "None/Tasting",
         "Scan a label to read how the wine tastes and what to pair it with."},
    };
    // Keys are already readable once Panel() returns, so they are checked before any frame is
    // stepped.
    for (const Row& row : rows) EXPECT_EQ(KeyOf(row.path), row.key) << row.path;
    world->Step();  // the texts take their keys at the end of the frame they were enabled in
    for (const Row& row : rows) EXPECT_EQ(TextOf(row.path), row.english) << row.path;
}

TEST_F(LabelDirectoryTest, AKeyWithoutEntriesLeavesTheSceneTexts) {
    // Set before Panel(), because the keys are built from this value while the panel is being
    // activated.
    LabelDirectory::lastDetected = "Zinfandel";
    engine::ScopedLogCapture log;
    Panel();
    EXPECT_EQ(KeyOf("Tab1/Title/Label/Description"), "Zinfandel/Tasting");
    world->Step();
    EXPECT_EQ(TextOf("Tab0/Title"), "scene Title");
    // Two tabs with three localised texts each make six failed lookups, one error apiece.
    EXPECT_EQ(log.Count(engine::LogType::Error, "Failed to find localization key: Zinfandel/"), 6u);
}

struct PictureCase {
    const char* detected;
    const char* picture;
};

class ImageHelperPictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(ImageHelperPictures, ShowsTheLabelsPictureAtTheEndOfTheFrame) {
    engine::World world;
    LabelDirectory::lastDetected = GetParam().detected;
    engine::SceneObject* o = world.CreateObject("Picture");
    // Kept inactive so that the helper's activation falls after the log capture begins and its
    // output can be checked.
    o->SetActive(false);
    auto* image = o->AddComponent<engine::UIImage>();
    o->AddComponent<ImageHelper>();
    engine::ScopedLogCapture log;
    o->SetActive(true);
    EXPECT_TRUE(log.Contains("___"));
    EXPECT_EQ(image->texture(), nullptr) << "not before the end of the frame";
    world.Step();
    // An assertion rather than an expectation, since the next line dereferences the texture.
    ASSERT_NE(image->texture(), nullptr) << "the build's content tool makes the pictures";
    EXPECT_EQ(image->texture()->name(), GetParam().picture);
}

// Merlot expects the same picture as None, while Cabernet shows that a picture's name can differ
// from the label's. The detected string doubles as the test name, so each must be unique and a
// valid GoogleTest name.
INSTANTIATE_TEST_SUITE_P(Labels, ImageHelperPictures,
                         ::testing::Values(PictureCase{"None", "AboutUs"},
                                           PictureCase{"RedWine", "RedWine"},
                                           PictureCase{"Cabernet", "CabSav"},
                                           PictureCase{"Merlot", "AboutUs"}),
                         [](const auto& info) { return std::string(info.param.detected); });

}  // namespace
}  // namespace korvel
