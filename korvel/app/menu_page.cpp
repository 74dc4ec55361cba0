/*
 * Turns each menu button into a page change, a share or an external link. Initialize finds the
 * buttons by child path, and the link handlers share OpenAndReport, which opens the address and
 * then logs the visit. Addresses are read from the deployment settings at the press; only the
 * social network's button name is read at binding. Following a link or sharing leaves the popup
 * open.
 */
#include "korvel/app/menu_page.h"

#include "engine/core/type_builder.h"
#include "korvel/app/page_manager.h"
#include "korvel/services/analytics_helper.h"
#include "korvel/util/app_addresses.h"
#include "korvel/util/utils.h"
#include "korvel/util/vemora_utils.h"
#include "platform/android/shell.h"

namespace korvel {

namespace {

// Sent to analytics exactly as written; a changed letter would make it a different event there.
constexpr const char* kVisited = "Website Visted";
constexpr const char* kSite = "Site";

// Opens a link in the system's URL handler, then reports the visit.
void OpenAndReport(const std::string& url, const std::string& site) {
    platform::android::OpenUrl(url);
    AnalyticsHelper::LogEvent(kVisited, kSite, site);
}

}  // namespace

KORVEL_REGISTER(MenuPage) {
    KORVEL_FIELD(socialNetworkButton);
    KORVEL_OP(HandleBackButton);
    KORVEL_OP(HandleScanButton);
    KORVEL_OP(HandleExploreWines);
    KORVEL_OP(HandleWhereToBuy);
    KORVEL_OP(HandleCouponOffers);
    KORVEL_OP(HandleShareButton);
    KORVEL_OP(HandleSocialNetwork);
    KORVEL_OP(HandleInstagram);
}

void MenuPage::Initialize() {
    // The stored lambda copies this and the member pointer, so it does not depend on the local
    // bind, which is gone when Initialize returns.
    auto bind = [this](const std::string& path, void (MenuPage::*handler)()) {
        Utils::SetListener(Utils::FindComponent<engine::Button>(this, path),
                           [this, handler] { (this->*handler)(); });
    };
    bind("Header/CloseButton", &MenuPage::HandleBackButton);
    bind("ScanLabel", &MenuPage::HandleScanButton);
    bind("ExploreWines", &MenuPage::HandleExploreWines);
    bind("WhereToBuy", &MenuPage::HandleWhereToBuy);
    bind("CouponOffers", &MenuPage::HandleCouponOffers);
    // HandleHolidayTips is called without an object, so it does not fit bind's member pointer and
    // gets a lambda of its own.
    Utils::SetListener(Utils::FindComponent<engine::Button>(this, "HolidayTips"),
                       [] { HandleHolidayTips(); });
    bind("ShareButton", &MenuPage::HandleShareButton);
    // The button's path is the network's name: the scene setting wins, then the name from the
    // deployment settings. When both are empty, nothing is bound.
    const std::string social = socialNetworkButton.empty()
                                   ? AppAddresses::Current().socialNetworkName
                                   : socialNetworkButton;
    if (!social.empty()) bind(social, &MenuPage::HandleSocialNetwork);
    bind("Instagram", &MenuPage::HandleInstagram);
}

void MenuPage::HandleBackButton() {
    PageManager::CloseModalPopup(this);
}

void MenuPage::HandleScanButton() {
    PageManager::CloseModalPopup(this);
    // The popup is closed in either case; the transition is skipped when the scan overlay is
    // already the current page, so it is not entered a second time.
    const Page* current = PageManager::CurrentPage();
    if (!current || current->pageName() != "ScanOverlay")
        PageManager::PageTransition("ScanOverlay");
}

void MenuPage::HandleExploreWines() {
    // One copy of the settings supplies both the link and the reported host, so the two belong
    // together.
    const AppAddresses d = AppAddresses::Current();
    OpenAndReport(d.WinesPage(), d.brandSiteHost);
}

void MenuPage::HandleWhereToBuy() {
    const AppAddresses d = AppAddresses::Current();
    OpenAndReport(d.RetailerLocatorPage(), d.retailerLocatorHost);
}

void MenuPage::HandleCouponOffers() {
    const AppAddresses d = AppAddresses::Current();
    OpenAndReport(d.CouponPage(), d.couponDomain);
}

void MenuPage::HandleHolidayTips() {
    const std::string url = AppAddresses::Current().RecipesPage();
    // The full address serves as the reported site here, where the wine, retailer and coupon links
    // report a host or domain.
    OpenAndReport(url, url);
}

void MenuPage::HandleShareButton() {
    // Logged before the share call, so the event counts presses of the button and not completed
    // shares.
    AnalyticsHelper::LogEvent("App Shared");
    VemoraUtils::VemoraUtils::ShareUrl(AppAddresses::Current().DownloadPage());
}

void MenuPage::HandleSocialNetwork() {
    const AppAddresses d = AppAddresses::Current();
    OpenAndReport(d.socialNetworkPage, d.socialNetworkName);
}

void MenuPage::HandleInstagram() {
    OpenAndReport(AppAddresses::Current().instagramPage, "Instagram");
}

void MenuPage::OnBackKey() {
    HandleBackButton();
}

}  // namespace korvel
