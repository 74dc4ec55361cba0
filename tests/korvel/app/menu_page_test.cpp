// MenuPage: each link opens its deployment address with the fixed path and reports its "Site";
// sharing reports "App Shared" before the share sheet opens; the scan button and the back key.
#include "korvel/app/menu_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/android/interop.h"
#include "tests/korvel/app/pages_fixture.h"

namespace korvel::test {
namespace {

// Opens the menu as a popup over the scan overlay, presses its buttons, and compares the recorded
// platform calls and queued analytics events with what is expected. OpenMenu brings each test to
// the same state and then clears the recorded calls, so that later checks see just the effects of
// the press. A failed ASSERT inside OpenMenu returns from that helper alone, and the calling test
// goes on. Links and sharing are checked right after the press, while closing and page changes
// need Settle first.
class MenuPageTest : public PagesTest {
  protected:
    void OpenMenu() {
        BuildScene();
        ASSERT_TRUE(PageManager::ShowModalPopup("MenuPage"));
        Settle();
        ASSERT_EQ(PageManager::CurrentPopup(), menu);
        platform::android::ClearRecorded();
    }
};

struct LinkCase {
    const char* name;
    const char* button;
    const char* url;
    const char* site;
};

class MenuLinkTest : public MenuPageTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(MenuLinkTest, OpensTheAddressAndReportsTheSite) {
    OpenMenu();
    Press(menu, GetParam().button);
    EXPECT_EQ(Opened(), std::vector<std::string>{GetParam().url});
    const auto visits = Events("Website Visted");
    // Stops the test before visits[0] is read from an empty list. The next line does the same for
    // the optional properties.
    ASSERT_EQ(visits.size(), 1u);
    ASSERT_TRUE(visits[0].properties.has_value());
    // Compares the whole set, so an additional property fails as well as a wrong site.
    EXPECT_EQ(*visits[0].properties, (platform::analytics::Properties{{"Site", GetParam().site}}));
    EXPECT_EQ(PageManager::CurrentPopup(), menu);  // the app stays where it is
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuLinkTest,
    ::testing::Values(
        LinkCase{"ExploreWines", "ExploreWines", "https://www.brand.example/wines",
                 "www.brand.example"},
        LinkCase{"WhereToBuy", "WhereToBuy", "https://find.brand.example/", "find.brand.example"},
        LinkCase{"CouponOffers", "CouponOffers", "https://www.offers.example/", "offers.example"},
        LinkCase{"HolidayTips", "HolidayTips", "https://www.brand.example/recipes",
                 "https://www.brand.example/recipes"},
        LinkCase{"SocialNetwork", "Social", "https://social.example/brand", "Social"},
        LinkCase{"Instagram", "Instagram", "https://www.instagram.com/brand", "Instagram"}),
    [](const auto& info) { return std::string(info.param.name); });

// A share target that notes which analytics events were queued when the share sheet opened.
class ShareProbe : public platform::android::Object {
  public:
    // The probe keeps a plain pointer and doesn't own the list, so the list has to outlive it.
    explicit ShareProbe(std::vector<std::string>* queuedAtShare) : queued_(queuedAtShare) {}
    // Has to be the same name under which the test registers the class.
    std::string ClassName() const override { return "com.vemora.vemorautils.VemoraUtils"; }
    platform::android::Value Call(const std::string& method,
                                  const platform::android::Args& args) override {
        if (method == "CreateUrlShareIntent") {
            for (const auto& e : platform::analytics::Instance()->Pending())
                queued_->push_back(e.name);
            queued_->push_back("share:" + args.at(0).AsString());
        }
        // Calls to other methods are accepted and give an empty value.
        return {};
    }

  private:
    std::vector<std::string>* queued_;
};

TEST_F(MenuPageTest, ShareSendsAppSharedBeforeTheShareSheetOpens) {
    std::vector<std::string> seen;
    platform::android::ClassDef plugin;
    plugin.construct = [&seen](const platform::android::Args&) {
        return std::make_shared<ShareProbe>(&seen);
    };
    // Registered before the scene is built, so that the app gets the probe however early it
    // creates the plugin object.
    platform::android::Runtime::RegisterClass("com.vemora.vemorautils.VemoraUtils",
                                              std::move(plugin));
    OpenMenu();
    Press(menu, "ShareButton");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), "share:https://www.brand.example/download");
    // This is the check of the order: the event is in the copy taken when the share intent was
    // made. The count below reads the queue after the press and couldn't show which came first.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "App Shared"), seen.end());
    const auto shared = Events("App Shared");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_FALSE(shared[0].properties.has_value());
}

TEST_F(MenuPageTest, ShareGoesToTheShareSheetOfThePlatform) {
    OpenMenu();
    Press(menu, "ShareButton");
    // No probe is registered here, so the share goes through the desktop runtime, which records it
    // as a share and not as an opened address.
    EXPECT_EQ(Shared(), std::vector<std::string>{"https://www.brand.example/download"});
    EXPECT_TRUE(Opened().empty());
}

TEST_F(MenuPageTest, ScanButtonOnTheOverlayOnlyClosesTheMenu) {
    OpenMenu();
    Press(menu, "ScanLabel");
    // Checked before Settle, while a transition would still be running. The overlay is already the
    // current page, so the button must not start one.
    EXPECT_FALSE(PageManager::InTransition());
    Settle();
    EXPECT_EQ(PageManager::CurrentPopup(), nullptr);
    EXPECT_EQ(PageManager::CurrentPage(), overlay);
    // The overlay appears once. Going to it again as a new page would show up here as a second
    // entry.
    EXPECT_EQ(PageManager::pageStack(), std::vector<Page*>{overlay});
}

TEST_F(MenuPageTest, ScanButtonFromTheAboutPageReturnsToTheOverlay) {
    BuildScene();
    PageManager::PageTransition("AboutPage");
    Settle();
    // Opens the menu through the about page's own button, so the about page is the current one
    // below it and the scan button has a page to leave.
    Press(about, "MenuButton");
    Settle();
    ASSERT_EQ(PageManager::CurrentPopup(), menu);
    Press(menu, "ScanLabel");
    Settle();
    EXPECT_EQ(PageManager::CurrentPopup(), nullptr);
    EXPECT_EQ(PageManager::CurrentPage(), overlay);
}

TEST_F(MenuPageTest, BackKeyAndCloseButtonCloseTheMenu) {
    OpenMenu();
    BackKey();
    Settle();
    EXPECT_EQ(PageManager::CurrentPopup(), nullptr);
    // Opened anew, so that the close button is tried from the same state as the back key.
    PageManager::ShowModalPopup("MenuPage");
    Settle();
    Press(menu, "Header/CloseButton");
    Settle();
    EXPECT_EQ(PageManager::CurrentPopup(), nullptr);
    EXPECT_EQ(PageManager::CurrentPage(), overlay);
}

}  // namespace
}  // namespace korvel::test
