// The small popups: walkthrough, end, rules, notification and info popups close themselves and
// open their links; those with back handling close on the back key while on top.
#include <gtest/gtest.h>

#include "engine/core/type_builder.h"
#include "tests/korvel/app/pages_fixture.h"

namespace korvel::test {
namespace {

// Opens each small popup over the scan overlay, presses one of its buttons or the back key, and
// checks whether it closed, stayed or opened a link. The table-driven tests share the scene of
// PagesTest, while the last test builds a small scene of its own around a derived popup that
// counts its closes. Settle follows each step that starts a fade, since the current popup is
// compared only once things are at rest.
struct PopupCase {
    const char* name;
    const char* popup;
    const char* button;
    const char* opened;  // the URL opened, or "" when the popup closes
};

class ContentPopupTest : public PagesTest, public ::testing::WithParamInterface<PopupCase> {};

TEST_P(ContentPopupTest, ButtonClosesOrOpensItsLink) {
    BuildScene();
    ASSERT_TRUE(PageManager::ShowModalPopup(GetParam().popup));
    Settle();
    Page* popup = PageManager::CurrentPopup();
    ASSERT_NE(popup, nullptr);
    // Cleared right before the press, so that what is recorded afterwards comes from the button
    // alone.
    platform::android::ClearRecorded();
    Press(popup, GetParam().button);
    Settle();
    if (*GetParam().opened) {
        EXPECT_EQ(Opened(), std::vector<std::string>{GetParam().opened});
        // Following a link leaves the popup open, so the user comes back to it.
        EXPECT_EQ(PageManager::CurrentPopup(), popup);
    } else {
        EXPECT_TRUE(Opened().empty());
        EXPECT_EQ(PageManager::CurrentPopup(), nullptr);
    }
    // Holds for both branches: unlike the links of the menu, these report no visit.
    EXPECT_TRUE(Events("Website Visted").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentPopupTest,
    ::testing::Values(PopupCase{"WalkthroughSkip", "WalkthroughPage", "SkipButton", ""},
                      PopupCase{"WalkthroughLink", "WalkthroughPage", "WebsiteLink",
                                "https://www.brand.example/ar"},
                      PopupCase{"EndClose", "EndPage", "CloseButton", ""},
                      PopupCase{"EndSite", "EndPage", "WebsiteButton", "https://www.brand.example"},
                      PopupCase{"RulesClose", "OfficialRulesPage", "CloseButton", ""},
                      PopupCase{"NotificationClose", "NotificationPopup", "CloseButton", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct BackCase {
    const char* name;
    const char* popup;
    // False means that the popup ignores the key and stays on top.
    bool closes;
};

class PopupBackKeyTest : public PagesTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(PopupBackKeyTest, BackKeyClosesOnlyThePopupsThatHandleIt) {
    BuildScene();
    ASSERT_TRUE(PageManager::ShowModalPopup(GetParam().popup));
    Settle();
    BackKey();
    Settle();
    const Page* popup = PageManager::CurrentPopup();
    // One comparison serves both kinds of row: the popup must be gone exactly when the row says
    // that it closes.
    EXPECT_EQ(popup == nullptr, GetParam().closes);
    // The key must not reach the page below either, whether or not the popup took it.
    EXPECT_EQ(PageManager::CurrentPage(), overlay);
}

INSTANTIATE_TEST_SUITE_P(Cases, PopupBackKeyTest,
                         ::testing::Values(BackCase{"Notification", "NotificationPopup", true},
                                           BackCase{"Walkthrough", "WalkthroughPage", false},
                                           BackCase{"End", "EndPage", false},
                                           BackCase{"Rules", "OfficialRulesPage", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An info popup whose close handling is its own.
class CountingInfoPopup : public InfoPopup {
    KORVEL_TYPE(CountingInfoPopup, InfoPopup);
    void HandleCloseButton() override {
        ++closes;
        // The base handling does the actual closing. Without this call the count would rise but
        // the popup would stay current.
        InfoPopup::HandleCloseButton();
    }
    int closes = 0;
};
KORVEL_REGISTER(CountingInfoPopup) {}

TEST_F(PagesTest, InfoPopupButtonAndBackKeyCallTheDerivedCloseHandling) {
    canvas = Make("Secondary");
    auto* info = Make("InfoPopup", canvas)->AddComponent<CountingInfoPopup>();
    info->sceneObject().AddComponent<engine::GroupOpacity>();
    // Set before the page manager wakes, so the manager meets this page as a popup from the start.
    info->isPopup = true;
    engine::SceneObject* panel = Make("Panel", &info->sceneObject());
    panel->AddComponent<engine::UIRect>();
    AddButton(panel, "CloseButton");
    // Made last and woken only after its canvases are set, so the popup below the canvas is
    // complete when the manager starts.
    engine::SceneObject* m = Make("PageManager", nullptr, false);
    m->AddComponent<PageManager>()->canvases = {canvas};
    m->SetActive(true);
    ASSERT_NE(info->panel(), nullptr);

    // The popup is found by the name of its object, "InfoPopup", although its class is
    // CountingInfoPopup.
    PageManager::ShowModalPopup("InfoPopup");
    Settle();
    Press(info, "Panel/CloseButton");
    Settle();
    EXPECT_EQ(info->closes, 1);
    EXPECT_EQ(PageManager::CurrentPopup(), nullptr);

    // The second round shows that a closed popup can be shown again. The count going from 1 to 2
    // shows that the button and the back key each reach the override once.
    PageManager::ShowModalPopup("InfoPopup");
    Settle();
    BackKey();
    Settle();
    EXPECT_EQ(info->closes, 2);
    EXPECT_EQ(PageManager::CurrentPopup(), nullptr);
}

}  // namespace
}  // namespace korvel::test
