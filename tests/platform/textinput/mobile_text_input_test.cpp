/*
 * Drives a text field through whole World frames: text is queued on Input, a step lets the focused
 * field take it, and the results are read from the field, its Text component and the change
 * listener. The on-screen keyboard is only a record of requests, shared between fields and cleared
 * by a new World.
 */
#include "platform/textinput/mobile_text_input.h"

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace platform::textinput {
namespace {

using namespace engine;

class MobileTextInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world = std::make_unique<World>();
        // Poll input at the input phase unless the World already does it.
        Input::QueueText("probe");
        world->Step();
        if (Input::InputString() != "probe")
            world->AddHook(FramePhase::Input, [](World&) { Input::NewFrame(); });
        // The second step uses up the probe text before the field exists, so it can't turn up in a
        // test.
        world->Step();
        SceneObject* c = world->CreateObject("UICanvas");
        c->AddComponent<UIRect>();
        c->AddComponent<Canvas>();
        // Focus is kept as the selected object of the current event system, so the scene needs
        // one.
        world->CreateObject("EventSystem")->AddComponent<EventSystem>();
        SceneObject* month = world->CreateObject("Month", &c->transform());
        month->AddComponent<UIRect>()->SetLayout(
            {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {0.5f, 0.5f}});
        field = month->AddComponent<MobileTextInput>();
        // Pin lets only digits through and also decides the keyboard layout that the field asks
        // for by itself.
        field->SetContentType(ContentType::Pin);
        field->SetCharacterLimit(2);
        SceneObject* text = world->CreateObject("Text", &month->transform());
        text->AddComponent<UIRect>();
        field->textComponent_ = text->AddComponent<Text>();
        field->onValueChanged().AddListener(
            [this](std::string t) { seen.push_back(std::move(t)); });
    }
    // Input is shared between tests, so queued text and keys must not leak into the next one.
    void TearDown() override { Input::Reset(); }

    std::unique_ptr<World> world;
    MobileTextInput* field = nullptr;
    std::vector<std::string> seen;
};

TEST_F(MobileTextInputTest, TypedKeysReachOnlyTheFocusedField) {
    // Text typed while nothing has focus is lost; it does not appear once the field is activated.
    Input::QueueText("1");
    world->Step();
    EXPECT_EQ(field->text(), "");  // not focused yet
    field->ActivateInputField();
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(EventSystem::current()->selected(), &field->sceneObject());
    // The 0 and the 6 are taken and the a is refused, which leaves "06". The 9 in the next frame
    // would be a third character.
    Input::QueueText("0a6");
    world->Step();
    Input::QueueText("9");  // over the limit of two
    world->Step();
    EXPECT_EQ(field->text(), "06");
    EXPECT_EQ(field->textComponent()->text(), "06");
    // One call for the frame that changed the text, not one per character, and none for the
    // refused 9.
    EXPECT_EQ(seen, std::vector<std::string>{"06"});
    Input::QueueKeyPress(Key::Backspace);
    world->Step();
    EXPECT_EQ(field->text(), "0");
}

TEST_F(MobileTextInputTest, KeyboardRequestIsRecordedWhenSupported) {
    ASSERT_TRUE(MobileTextInput::KeyboardSupported());
    field->OpenKeyboard("", KeyboardLayout::NumberPad, true);
    ASSERT_EQ(OnScreenKeyboard::Requests().size(), 1u);
    EXPECT_EQ(OnScreenKeyboard::Current().layout, KeyboardLayout::NumberPad);
    EXPECT_TRUE(OnScreenKeyboard::Current().hideInput);
    EXPECT_TRUE(OnScreenKeyboard::IsOpen());
    OnScreenKeyboard::SetSupported(false);
    // Without keyboard support the request is dropped, so the count below stays at one.
    field->OpenKeyboard("x", KeyboardLayout::Default, false);
    EXPECT_EQ(OnScreenKeyboard::Requests().size(), 1u);
    // A new World starts clean.
    world = std::make_unique<World>();
    EXPECT_TRUE(OnScreenKeyboard::IsSupported());
    EXPECT_TRUE(OnScreenKeyboard::Requests().empty());
}

TEST_F(MobileTextInputTest, OpensItsOwnKeyboardOnFocusWhenAsked) {
    field->openKeyboardOnFocus_ = true;
    // The text is set before the focus, since the request carries what the field holds at that
    // moment.
    field->SetText("12");
    field->ActivateInputField();
    ASSERT_EQ(OnScreenKeyboard::Requests().size(), 1u);
    EXPECT_EQ(OnScreenKeyboard::Current().text, "12");
    EXPECT_EQ(OnScreenKeyboard::Current().layout, KeyboardLayout::NumberPad);
}

}  // namespace
}  // namespace platform::textinput
