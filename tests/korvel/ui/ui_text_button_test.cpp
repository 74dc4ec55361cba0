// Rich-text link buttons: the links found in the raw text, their rectangles from the text
// generator's character and line entries, taps on and beside them through the event system, the
// recolouring, and TextButtonHelper opening the page named for a link.
#include "korvel/ui/ui_text_button.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/group_opacity.h"
#include "korvel/app/page.h"
#include "korvel/app/page_manager.h"
#include "korvel/app/text_button_helper.h"
#include "tests/korvel/ui/ui_widgets_fixture.h"

namespace korvel {
namespace {

using Vemora::UITextButton;

struct LinksCase {
    const char* name;
    const char* text;
    std::vector<std::array<int, 3>> links;  // sci, si, ei
};

class LinkSearch : public ::testing::TestWithParam<LinksCase> {};

TEST_P(LinkSearch, FindsTheColourRunsThatAreLinks) {
    const auto links = UITextButton::FindLinks(GetParam().text);
    ASSERT_EQ(links.size(), GetParam().links.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(links[i].index, static_cast<int>(i));
        EXPECT_EQ(links[i].sci, GetParam().links[i][0]) << "link " << i;
        EXPECT_EQ(links[i].si, GetParam().links[i][1]) << "link " << i;
        EXPECT_EQ(links[i].ei, GetParam().links[i][2]) << "link " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LinkSearch,
    ::testing::Values(
        // "A <color=" puts the first "#" at 9 and the link text at 17..21.
        LinksCase{"TwoLinks",
                  "A <color=#FF0000>first</color> and <color=#00FF00>second</color>.",
                  {{9, 17, 21}, {42, 50, 55}}},
        LinksCase{"OneCharacterIsNoLink",
                  "<color=#111>x</color> <color=#222>yes</color>",
                  {{29, 34, 36}}},
        LinksCase{"NamedColourIsNoLink", "<color=red>no</color> plain", {}},
        // The search for "#" runs on past a named colour into the next run, which is a link.
        LinksCase{"NamedColourThenHex",
                  "<color=red>no</color> <color=#123>later</color>",
                  {{29, 34, 38}}},
        LinksCase{"MissingCloseStopsTheSearch", "<color=#123>open ended", {}},
        LinksCase{"EmptyText", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

class UITextButtonTest : public testing::UiWidgetsTest {
  protected:
    // Links in running text, the second long enough to wrap in the 260-pixel rectangle.
    UITextButton* Button() {
        engine::SceneObject* o = Element("Terms", {0, 0}, {260, 300});
        o->SetActive(false);
        auto* button = o->AddComponent<UITextButton>();
        button->SetFontSize(24);
        button->SetText(
            "Read the <color=#C8A25A>rules</color> now and the <color=#C8A25A>privacy policy of "
            "the "
            "brand</color> today.");
        o->SetActive(true);
        button->OnClick.AddListener([this](std::int32_t index) { clicks.push_back(index); });
        return button;
    }
    // Screen point at the middle of a local rectangle of the element (centred on the canvas).
    static engine::Vec2 Middle(const engine::Rect& r) {
        return Screen({r.x + r.width / 2, r.y + r.height / 2});
    }
    void Tap(engine::Vec2 screen) {
        engine::Input::QueueTap(screen);
        world.StepFrames(3);
    }
    std::vector<int> clicks;
};

TEST_F(UITextButtonTest, TapsOnALinkRaiseItsIndexAndTapsBesideDoNot) {
    UITextButton* button = Button();
    const auto& links = button->buttonRects();
    ASSERT_EQ(links.size(), 2u);
    ASSERT_EQ(links[0].rects.size(), 1u);
    ASSERT_GE(links[1].rects.size(), 2u) << "the long link wraps";
    // The rectangles hold exactly the drawn characters of the link text.
    const auto layout = button->layout();
    for (const auto& link : links) {
        for (int j = link.si; j <= link.ei; ++j) {
            const engine::CharacterEntry& c = layout->characters[j];
            if (c.charWidth == 0) continue;
            bool inside = false;
            for (const engine::Rect& r : link.rects)
                inside = inside || r.Contains({c.cursorPos.x + c.charWidth / 2, c.cursorPos.y - 1});
            EXPECT_TRUE(inside) << "character " << j;
        }
    }

    Tap(Middle(links[0].rects[0]));
    Tap(Middle(links[1].rects[0]));
    Tap(Middle(links[1].rects[1]));
    EXPECT_EQ(clicks, (std::vector<int>{0, 1, 1}))
        << "either line of a wrapped link is the same link";

    // "Read" at the start of the text: running text, not a link.
    const engine::CharacterEntry& r = layout->characters[1];
    Tap(Screen({r.cursorPos.x + r.charWidth / 2, r.cursorPos.y - layout->lines[0].height / 2}));
    EXPECT_EQ(clicks.size(), 3u);
    EXPECT_NEAR(button->lastClickPosition().x, r.cursorPos.x + r.charWidth / 2, 1e-3);
}

TEST_F(UITextButtonTest, RecolouringRewritesTheColourValueAndRebuildsTheLinks) {
    UITextButton* button = Button();
    button->SetColor(0, engine::Color{1, 0, 16.0f / 255.0f, 1});
    EXPECT_NE(button->text().find("<color=#FF0010FF>rules</color>"), std::string::npos)
        << button->text();
    EXPECT_EQ(button->buttonRects()[1].sci, button->text().find("#C8A25A"))
        << "positions follow the new text";
    const std::string before = button->text();
    button->SetColor(2, "#000000");
    button->SetColor(-1, "#000000");
    EXPECT_EQ(button->text(), before) << "an index out of range does nothing";
}

TEST_F(UITextButtonTest, TheHelperRecoloursTheLinkAndOpensItsPage) {
    for (const char* name : {"HomePage", "RulesPopup", "PrivacyPopup", "FormPage"}) {
        engine::SceneObject* page = Element(name, {0, 0}, {720, 1280});
        page->AddComponent<engine::GroupOpacity>()->SetAlpha(0);
        page->AddComponent<Page>()->isPopup = std::string(name).ends_with("Popup");
    }
    engine::SceneObject* managerObject = world.CreateObject("PageManager");
    managerObject->SetActive(false);
    auto* manager = managerObject->AddComponent<PageManager>();
    manager->canvases = {&canvas->sceneObject()};
    managerObject->SetActive(true);

    UITextButton* button = Button();
    button->sceneObject().SetActive(false);
    auto* helper = button->sceneObject().AddComponent<TextButtonHelper>();
    helper->Pages = {"RulesPopup", "PrivacyPopup", "FormPage"};
    button->sceneObject().SetActive(true);
    PageManager::PageTransition("HomePage");
    world.StepSeconds(1);

    engine::ScopedLogCapture log;
    Tap(Middle(button->buttonRects()[1].rects[0]));
    world.StepSeconds(1);
    EXPECT_TRUE(log.Contains("Cliciked"));
    EXPECT_TRUE(log.Contains("Clicked link: 1"));
    EXPECT_NE(button->text().find("<color=#000FFF>privacy policy"), std::string::npos)
        << button->text();
    ASSERT_NE(PageManager::CurrentPopup(), nullptr);
    EXPECT_EQ(PageManager::CurrentPopup()->sceneObject().name(), "PrivacyPopup");

    // A full page takes the current page's place instead of opening over it.
    PageManager::CloseModalPopup(PageManager::CurrentPopup());
    world.StepSeconds(1);
    helper->OnClick(2);
    world.StepSeconds(1);
    ASSERT_NE(PageManager::CurrentPage(), nullptr);
    EXPECT_EQ(PageManager::CurrentPage()->sceneObject().name(), "FormPage");
    EXPECT_FALSE(PageManager::GetPage("HomePage")->sceneObject().activeSelf());
    EXPECT_EQ(PageManager::CurrentPopup(), nullptr);

    helper->Pages = {"RulesPopup"};
    const std::string before = button->text();
    helper->OnClick(1);
    EXPECT_EQ(button->text(), before) << "a link without a page only logs";
    EXPECT_EQ(PageManager::CurrentPage()->sceneObject().name(), "FormPage");
    EXPECT_EQ(PageManager::CurrentPopup(), nullptr);
}

}  // namespace
}  // namespace korvel
