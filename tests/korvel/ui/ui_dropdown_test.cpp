// UIDropdown and UIToggle: the list opens on touch with an extra click event, and picking an
// option raises value-changed once, also when it is the option already selected.
#include "korvel/ui/ui_dropdown.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/text.h"
#include "korvel/ui/ui_toggle.h"
#include "tests/korvel/ui/ui_widgets_fixture.h"

namespace korvel {
namespace {

using UiWidgetsTest = testing::UiWidgetsTest;

// The fixture builds a closed dropdown with three options, the second one selected, and collects
// value changes and clicks through listeners. Tests open the list with a pointer press through the
// event system or with Show, then pick an option by sending a click straight to that item's
// UIToggle. The last test uses the plain widget fixture to check a UIToggle that has no dropdown
// above it.
class UIDropdownTest : public testing::UiWidgetsTest {
  protected:
    UIDropdownTest() {
        engine::SceneObject* object = Element("Gender", {0, 0}, {200, 40});
        object->AddComponent<engine::UIImage>();
        dropdown = object->AddComponent<UIDropdown>();
        engine::SceneObject* label = Element("Label", {0, 0}, {200, 40}, &object->transform());
        caption = label->AddComponent<engine::Text>();
        // The label covers the same 200 by 40 area as the dropdown, so it is kept out of touch to
        // let a press land on the dropdown's own image.
        caption->SetTouchTarget(false);
        engine::SceneObject* list =
            Element("Template", {0, -100}, {200, 160}, &object->transform());
        engine::SceneObject* item = Element("Item", {0, 0}, {200, 40}, &list->transform());
        item->AddComponent<engine::UIImage>();
        item->AddComponent<UIToggle>();
        Element("Item Label", {0, 0}, {200, 40}, &item->transform())
            ->AddComponent<engine::Text>()
            ->SetTouchTarget(false);
        list->SetActive(false);
        dropdown->captionText_ = caption;
        dropdown->template_ = list->GetComponent<engine::UIRect>();
        dropdown->SetOptions({"Female", "Male", "Other"});
        // Set without notification and before the listener is added, so changes starts empty and
        // holds only what a test causes.
        dropdown->SetValueWithoutNotify(1);
        dropdown->onValueChanged().AddListener([this](int v) { changes.push_back(v); });
        dropdown->onClick.AddListener([this] { ++clicks; });
    }
    void ClickItem(int option) {
        // The list must be open before an item is picked. A failed ASSERT leaves only this helper,
        // so the calling test still runs its own checks.
        ASSERT_TRUE(dropdown->isExpanded());
        auto* toggle = dynamic_cast<UIToggle*>(dropdown->items().at(option));
        ASSERT_NE(toggle, nullptr);
        engine::PointerEventData data;
        toggle->OnPointerClick(data);
    }

    UIDropdown* dropdown = nullptr;
    engine::Text* caption = nullptr;
    std::vector<int> changes;
    int clicks = 0;
};

TEST_F(UIDropdownTest, OpensOnTouchAndRaisesClickOnDownAndOnRelease) {
    events->ProcessPointer(Screen({0, 0}), true, true, false);
    EXPECT_TRUE(dropdown->isExpanded());
    EXPECT_EQ(clicks, 1);
    // The release adds the second click and must not close the list that the press opened.
    events->ProcessPointer(Screen({0, 0}), false, false, true);
    EXPECT_TRUE(dropdown->isExpanded());
    EXPECT_EQ(clicks, 2);
}

TEST_F(UIDropdownTest, ReselectingTheCurrentOptionRaisesValueChangedWithTheSameValue) {
    dropdown->Show();
    // The false caption shows that picking the current option rewrites the text, even though the
    // value stays 1.
    caption->SetText("stale");
    ClickItem(1);
    EXPECT_EQ(dropdown->value(), 1);
    EXPECT_EQ(changes, std::vector<int>{1});
    EXPECT_EQ(caption->text(), "Male");
    EXPECT_FALSE(dropdown->isExpanded());
}

TEST_F(UIDropdownTest, PickingAnotherOptionRaisesValueChangedOnce) {
    dropdown->Show();
    ClickItem(2);
    EXPECT_EQ(dropdown->value(), 2);
    // Comparing the whole vector also catches a second notification, which a check of the last
    // value would miss.
    EXPECT_EQ(changes, std::vector<int>{2});
    EXPECT_EQ(caption->text(), "Other");
}

TEST_F(UiWidgetsTest, UIToggleOutsideADropdownIsAPlainToggle) {
    engine::SceneObject* object = Element("Toggle", {0, 0}, {40, 40});
    object->AddComponent<engine::UIImage>();
    auto* toggle = object->AddComponent<UIToggle>();
    // Starting from a known off state, a single click has to turn the toggle on.
    toggle->SetIsOnWithoutNotify(false);
    engine::PointerEventData data;
    toggle->OnPointerClick(data);
    EXPECT_TRUE(toggle->isOn());
}

}  // namespace
}  // namespace korvel
