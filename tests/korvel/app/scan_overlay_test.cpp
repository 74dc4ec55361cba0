// ScanOverlay: the AR camera on entry with the permission and the no-camera dialog without it,
// the menu and info toggles, the back key, the target frame fades, and push messages: taken only
// while the overlay is on top, every key acted on in order, "open-url" limited to web addresses.
#include "korvel/app/scan_overlay.h"

#include <gtest/gtest.h>

#include "tests/korvel/app/pages_fixture.h"

namespace korvel::test {
namespace {

using engine::LogType;

// Each test calls BuildScene itself, because the camera permission and the settling differ between
// them.
class ScanOverlayTest : public PagesTest {};

TEST_F(ScanOverlayTest, EnteringWithThePermissionStartsTheCameraAndFadesIn) {
    BuildScene();
    EXPECT_EQ(PageManager::CurrentPage(), overlay);
    EXPECT_TRUE(overlay->isActive());
    // BuildScene leaves the camera component disabled, so finding it enabled shows that entering
    // the page started it.
    EXPECT_TRUE(ArCameraHelper::IsARCameraEnabled());
    EXPECT_FLOAT_EQ(targetGroup->alpha(), 1.0f);
    EXPECT_EQ(PageManager::CurrentPopup(), nullptr);
    EXPECT_FALSE(ScanOverlay::helperText()->activeSelf());
    EXPECT_FALSE(ScanOverlay::popupText()->activeSelf());
}

TEST_F(ScanOverlayTest, LeavingStopsTheCamera) {
    BuildScene();
    ASSERT_TRUE(PageManager::PageTransition("AboutPage"));
    // The overlay stops being active within the first frame of leaving, while it is still fading
    // out. The camera and the target frame are checked once the whole transition is over.
    Frames(1);
    EXPECT_FALSE(overlay->isActive());
    Settle();
    EXPECT_EQ(PageManager::CurrentPage(), about);
    EXPECT_FALSE(ArCameraHelper::IsARCameraEnabled());
    EXPECT_FLOAT_EQ(targetGroup->alpha(), 0.0f);
}

// The parameter picks the way to close the dialog: true presses its button, false uses the back
// key.
class NoCameraTest : public ScanOverlayTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NoCameraTest, WithoutThePermissionTheDialogShowsAndCloses) {
    BuildScene(false);
    EXPECT_FALSE(arCamera->enabled());
    // The target frame fades in with the page even though the camera stays off.
    EXPECT_FLOAT_EQ(targetGroup->alpha(), 1.0f);
    EXPECT_EQ(PageManager::CurrentPopup(), noCamera);
    if (GetParam())
        Press(noCamera, "Image/CloseButton");
    else
        BackKey();
    Settle();
    EXPECT_EQ(PageManager::CurrentPopup(), nullptr);
    EXPECT_EQ(PageManager::CurrentPage(), overlay);
    // Closing the dialog is no second attempt at the camera: without the permission it remains
    // off.
    EXPECT_FALSE(arCamera->enabled());
}

INSTANTIATE_TEST_SUITE_P(Close, NoCameraTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Button" : "BackKey"; });

struct ToggleCase {
    const char* name;
    const char* open;    // popup open before the press ("" for none)
    const char* button;  // "MenuButton" or "InfoButton"
    const char* result;  // popup open afterwards ("" for none)
};

class PopupToggleTest : public ScanOverlayTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(PopupToggleTest, ButtonsTogglePopupsOneAtATime) {
    BuildScene();
    // Looks at the first character, so an empty string means that no popup is opened beforehand.
    if (*GetParam().open) {
        ASSERT_TRUE(PageManager::ShowModalPopup(GetParam().open));
        Settle();
    }
    Press(overlay, GetParam().button);
    Settle();
    const Page* popup = PageManager::CurrentPopup();
    EXPECT_EQ(popup ? popup->pageName() : "", GetParam().result);
    // The size tells replacing from stacking: the earlier popup has to be gone and not lie beneath
    // the new one.
    EXPECT_EQ(PageManager::popupStack().size(), *GetParam().result ? 1u : 0u);
}

// Each button meets three situations: no popup open, its own popup open, which it closes, and the
// other button's popup open, which it replaces. The info button belongs to "WalkthroughPage".
INSTANTIATE_TEST_SUITE_P(
    Cases, PopupToggleTest,
    ::testing::Values(ToggleCase{"MenuOpens", "", "MenuButton", "MenuPage"},
                      ToggleCase{"MenuCloses", "MenuPage", "MenuButton", ""},
                      ToggleCase{"MenuReplacesWalkthrough", "WalkthroughPage", "MenuButton",
                                 "MenuPage"},
                      ToggleCase{"InfoOpens", "", "InfoButton", "WalkthroughPage"},
                      ToggleCase{"InfoCloses", "WalkthroughPage", "InfoButton", ""},
                      ToggleCase{"InfoReplacesMenu", "MenuPage", "InfoButton", "WalkthroughPage"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanOverlayTest, BackKeyIsIgnoredWhileAPopupIsOpenAndSendsTheAppBackAtTheRoot) {
    BuildScene();
    PageManager::ShowModalPopup("WalkthroughPage");
    Settle();
    // Clears the records first, so whatever appears below was caused by the back key.
    platform::android::ClearRecorded();
    BackKey();
    Settle();
    EXPECT_EQ(PageManager::CurrentPopup(), walkthrough);  // the walkthrough has no back handling
    EXPECT_EQ(PageManager::CurrentPage(), overlay);
    // The overlay is not on top here, so it must not pass the key on; otherwise the app would go
    // to the background behind an open popup.
    EXPECT_TRUE(platform::android::Recorded().empty());

    PageManager::CloseModalPopup(walkthrough);
    Settle();
    BackKey();
    int background = 0;
    // The comparison adds 1 or 0, so this counts the matching records and ignores the rest.
    for (const auto& r : platform::android::Recorded()) background += r.what == "moveTaskToBack";
    EXPECT_EQ(background, 1);
    EXPECT_EQ(PageManager::pageStack(), std::vector<Page*>{overlay});
}

TEST_F(ScanOverlayTest, BackKeyGoesBackThroughThePageHistory) {
    BuildScene();
    PageManager::PageTransition("AboutPage");
    Settle();
    PageManager::PageTransition("ScanOverlay");
    Settle();
    // The history is overlay, about, overlay at this point. Going back drops the last entry and
    // returns to the about page, not to the first overlay entry.
    BackKey();
    Settle();
    EXPECT_EQ(PageManager::CurrentPage(), about);
}

TEST_F(ScanOverlayTest, TargetFrameFadesBackFromTheAlphaItReached) {
    BuildScene();
    ScanOverlay::FadeTargetUI(false);
    Frames(12);  // 0.2 s
    const float reached = targetGroup->alpha();
    EXPECT_GT(reached, 0.0f);
    EXPECT_LT(reached, 1.0f);
    // The new fade starts while the old one is unfinished and must continue from the alpha
    // reached. A jump to zero, or the old fade still writing, would show as a drop below the last
    // value in the loop.
    ScanOverlay::FadeTargetUI(true);
    float last = reached;
    for (int i = 0; i < 40; ++i) {
        Frames(1);
        EXPECT_GE(targetGroup->alpha(), last);  // the first fade no longer writes
        last = targetGroup->alpha();
    }
    EXPECT_FLOAT_EQ(targetGroup->alpha(), 1.0f);
}

TEST_F(ScanOverlayTest, HelperTextIsSwitchedByTheStaticCall) {
    BuildScene();
    ScanOverlay::ActivateHelperText(true);
    EXPECT_TRUE(ScanOverlay::helperText()->activeSelf());
    ScanOverlay::ActivateHelperText(false);
    EXPECT_FALSE(ScanOverlay::helperText()->activeSelf());
}

TEST_F(ScanOverlayTest, PushWithMenuAndUrlActsOnBothAndReportsOnce) {
    BuildScene();
    // "show-menu" has an empty value: the key alone is enough to trigger it.
    Push({{"show-menu", ""}, {"open-url", "https://www.brand.example/news"}});
    // One frame is enough for the overlay to take the message and clear the flag. The menu still
    // has to fade in, so it is checked after settling.
    Frames(1);
    EXPECT_FALSE(PushNotifications::ReceivedNotification());
    Settle();
    EXPECT_EQ(PageManager::CurrentPopup(), menu);
    EXPECT_EQ(Opened(), std::vector<std::string>{"https://www.brand.example/news"});
    // One event stands for the whole message, not one for each of its two keys.
    EXPECT_EQ(Events("Push Notification").size(), 1u);
    EXPECT_FALSE(Events("Push Notification").front().properties.has_value());
}

TEST_F(ScanOverlayTest, PushWaitsWhileTheOverlayIsNotOnTop) {
    BuildScene();
    PageManager::ShowModalPopup("WalkthroughPage");
    Settle();
    Push({{"open-url", "https://www.brand.example/later"}});
    Settle();
    // 70 frames have passed with the walkthrough on top, and the message is still waiting, neither
    // dropped nor acted on.
    EXPECT_TRUE(PushNotifications::ReceivedNotification());
    EXPECT_TRUE(Opened().empty());
    // Closing the popup puts the overlay back on top, which is enough to release the message
    // without a second push.
    PageManager::CloseModalPopup(walkthrough);
    Settle();
    EXPECT_FALSE(PushNotifications::ReceivedNotification());
    EXPECT_EQ(Opened(), std::vector<std::string>{"https://www.brand.example/later"});
}

// A popup closed while it still fades in leaves the overlay on top: the back key and waiting push
// messages reach it again.
TEST_F(ScanOverlayTest, MenuClosedDuringItsFadeInGivesTheOverlayBackItsInput) {
    BuildScene();
    Press(overlay, "MenuButton");
    // 10 frames of a 30-frame fade: the menu is on the screen but not the current popup yet.
    Frames(10);
    Press(menu, "Header/CloseButton");
    Settle();
    EXPECT_EQ(PageManager::CurrentPopup(), nullptr);
    EXPECT_TRUE(PageManager::popupStack().empty());
    EXPECT_FALSE(menu->sceneObject().activeSelf());
    Push({{"open-url", "https://www.brand.example/now"}});
    Frames(1);
    EXPECT_EQ(Opened(), std::vector<std::string>{"https://www.brand.example/now"});
    // Drops the record of the address opened above, so the one expected next must come from the
    // back key.
    platform::android::ClearRecorded();
    BackKey();
    ASSERT_EQ(platform::android::Recorded().size(), 1u);
    EXPECT_EQ(platform::android::Recorded()[0].what, "moveTaskToBack");
}

TEST_F(ScanOverlayTest, NoCameraDialogClosedDuringItsFadeInLeavesNoPopup) {
    // Returns before any frame has run, so the loop below can stop at the first frame in which the
    // dialog is visible.
    BuildScene(false, false);
    // The limit of 120 frames, two seconds, makes a dialog that does not appear fail at the next
    // line instead of looping for ever.
    for (int i = 0; i < 120 && !noCamera->sceneObject().activeSelf(); ++i) Frames(1);
    ASSERT_TRUE(noCamera->sceneObject().activeSelf());
    Frames(10);
    BackKey();  // the dialog is not current yet: the key goes to the overlay, as the stack says
    Press(noCamera, "Image/CloseButton");
    Settle();
    EXPECT_EQ(PageManager::CurrentPopup(), nullptr);
    EXPECT_FALSE(noCamera->sceneObject().activeSelf());
    // Messages wait while the overlay is covered, so the menu opening here shows that the overlay
    // is on top again.
    Push({{"show-menu", ""}});
    Settle();
    EXPECT_EQ(PageManager::CurrentPopup(), menu);
}

struct ShowPageCase {
    const char* name;
    const char* value;
    const char* popup;  // expected current popup ("" for none)
    const char* page;   // expected current page
    const char* log;    // expected log line ("" for none)
};

class PushShowPageTest : public ScanOverlayTest,
                         public ::testing::WithParamInterface<ShowPageCase> {};

TEST_P(PushShowPageTest, ShowPageOpensPopupsAsPopupsAndPagesAsPages) {
    BuildScene();
    engine::ScopedLogCapture log;
    Push({{"show-page", GetParam().value}});
    Settle();
    const Page* popup = PageManager::CurrentPopup();
    EXPECT_EQ(popup ? popup->pageName() : "", GetParam().popup);
    ASSERT_NE(PageManager::CurrentPage(), nullptr);
    EXPECT_EQ(PageManager::CurrentPage()->pageName(), GetParam().page);
    // Rows with an empty log text skip this check; for them the count below requires that no such
    // line was written at all.
    if (*GetParam().log) {
        EXPECT_EQ(log.Count(LogType::Info, GetParam().log), 1u);
    }
    // This text is the common start of both success lines, so a total of 1 also rules out one name
    // being handled both as a popup and as a page.
    EXPECT_EQ(log.Count(LogType::Info, "received notification: show-page"),
              *GetParam().log ? 1u : 0u);
    // The manager logs an error for a name it does not know. Having none shows that unknown and
    // blank names are dropped before they reach its transition or popup calls.
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

// Opening a popup leaves the overlay as current page, while opening a page replaces it and leaves
// no popup. The last two rows expect the screen to stay as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, PushShowPageTest,
    ::testing::Values(ShowPageCase{"Popup", "MenuPage", "MenuPage", "ScanOverlay",
                                   "received notification: show-page valid popup"},
                      ShowPageCase{"Page", "AboutPage", "", "AboutPage",
                                   "received notification: show-page valid page"},
                      ShowPageCase{"UnknownName", "NoSuchPage", "", "ScanOverlay", ""},
                      ShowPageCase{"Blank", "  ", "", "ScanOverlay", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct UrlCase {
    const char* name;
    const char* url;
    bool opened;
    bool refusalLogged = false;  // blank values are skipped without a word
};

class PushOpenUrlTest : public ScanOverlayTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(PushOpenUrlTest, OnlyWebAddressesAreOpenedAndTheOtherKeysStillAct) {
    BuildScene();
    engine::ScopedLogCapture log;
    // The address comes first on purpose: a refused or blank value must not stop the key after it
    // from being handled.
    Push({{"open-url", GetParam().url}, {"show-menu", ""}});
    Settle();
    EXPECT_EQ(PageManager::CurrentPopup(), menu);
    if (GetParam().opened) {
        // The address is handed on exactly as received, so an upper-case scheme is not rewritten.
        EXPECT_EQ(Opened(), std::vector<std::string>{GetParam().url});
    } else {
        EXPECT_TRUE(Opened().empty());
        EXPECT_EQ(log.Count(LogType::Warning, "refused to open"),
                  GetParam().refusalLogged ? 1u : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PushOpenUrlTest,
    ::testing::Values(UrlCase{"Https", "https://www.brand.example/offer", true},
                      UrlCase{"HttpUpperCaseScheme", "HTTP://www.brand.example/", true},
                      UrlCase{"Javascript", "javascript:alert(1)", false, true},
                      UrlCase{"File", "file:///etc/passwd", false, true},
                      UrlCase{"Intent", "intent://scan/#Intent;scheme=zxing;end", false, true},
                      UrlCase{"Data", "data:text/html,<b>hi</b>", false, true},
                      UrlCase{"Mailto", "mailto:someone@example.org", false, true},
                      UrlCase{"NoScheme", "www.brand.example", false, true},
                      UrlCase{"Blank", " ", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanOverlayTest, HolidayTipsFromPushAndFromTheMenuSendTheSameEvent) {
    BuildScene();
    Push({{"launch-holiday-tips", ""}});
    Settle();
    // Opening the menu and pressing its button takes the second route to the same action, so the
    // two events can be compared.
    PageManager::ShowModalPopup("MenuPage");
    Settle();
    Press(menu, "HolidayTips");
    // The event name has to match the sent one letter for letter, including this spelling.
    const auto visits = Events("Website Visted");
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(Property(visits[0], "Site"), "https://www.brand.example/recipes");
    EXPECT_EQ(Property(visits[1], "Site"), "https://www.brand.example/recipes");
    // Both routes must open the address as well as report it, so the same entry is expected twice.
    EXPECT_EQ(Opened(), (std::vector<std::string>{"https://www.brand.example/recipes",
                                                  "https://www.brand.example/recipes"}));
}

}  // namespace
}  // namespace korvel::test
