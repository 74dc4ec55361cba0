// EditText: the text/placeholder pair and the placeholder's pulse while selected.
#include "korvel/ui/edit_text.h"

#include <gtest/gtest.h>

#include "tests/korvel/ui/ui_widgets_fixture.h"

namespace korvel {
namespace {

// Frames of 1/8 s put the pulse on its peaks and troughs: 0.5 + 0.5 sin(4 pi t).
class EditTextTest : public testing::UiWidgetsTest {
  protected:
    EditTextTest() : UiWidgetsTest(1.0 / 8.0) {
        field = Element("Email", {0, 0}, {300, 40});
        placeholder = Element("Placeholder", {0, 0}, {300, 40}, &field->transform())
                          ->AddComponent<engine::Text>();
        text =
            Element("Text", {0, 0}, {300, 40}, &field->transform())->AddComponent<engine::Text>();
        edit = field->AddComponent<EditText>();
    }
    engine::SceneObject* field = nullptr;
    engine::Text* placeholder = nullptr;
    engine::Text* text = nullptr;
    EditText* edit = nullptr;
};

TEST_F(EditTextTest, FindsItsChildrenAndStartsWithThePlaceholder) {
    EXPECT_EQ(edit->placeholder.get(), placeholder);
    EXPECT_EQ(edit->text.get(), text);
    EXPECT_TRUE(placeholder->sceneObject().activeSelf());
    EXPECT_FALSE(text->sceneObject().activeSelf());
}

TEST_F(EditTextTest, SettingTextSwitchesBetweenTextAndPlaceholder) {
    edit->SetText("ann@example.org");
    EXPECT_FALSE(placeholder->sceneObject().activeSelf());
    EXPECT_TRUE(text->sceneObject().activeSelf());
    EXPECT_EQ(edit->Text(), "ann@example.org");

    edit->SetText("");
    EXPECT_TRUE(placeholder->sceneObject().activeSelf());
    EXPECT_FALSE(text->sceneObject().activeSelf());
    // The text object is hidden: the getter gives "" whatever the text holds.
    text->SetText("left over");
    EXPECT_EQ(edit->Text(), "");
}

TEST_F(EditTextTest, PlaceholderPulsesTwiceASecondOnlyWhileSelected) {
    edit->selected = true;
    world.Step();  // t = 0.125: peak
    EXPECT_NEAR(placeholder->rendererAlpha(), 1.0f, 1e-5);
    world.Step();  // t = 0.25: middle
    EXPECT_NEAR(placeholder->rendererAlpha(), 0.5f, 1e-5);
    world.Step();  // t = 0.375: trough
    EXPECT_NEAR(placeholder->rendererAlpha(), 0.0f, 1e-5);
    world.Step();  // t = 0.5: middle again, a whole period every half second
    EXPECT_NEAR(placeholder->rendererAlpha(), 0.5f, 1e-5);
    world.Step();  // t = 0.625: peak
    EXPECT_NEAR(placeholder->rendererAlpha(), 1.0f, 1e-5);
    edit->selected = false;
    world.Step();
    EXPECT_EQ(placeholder->rendererAlpha(), 0.0f);
}

}  // namespace
}  // namespace korvel
