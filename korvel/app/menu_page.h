#pragma once
// MenuPage: the popup hub of outside links (the brand's wines, the retailer locator, coupons,
// recipes, two social networks) and app sharing. The addresses come from the deployment settings
// with fixed paths; most links send "Website Visted" after opening. The back key closes it.
#include <string>

#include "korvel/app/page.h"

namespace korvel {

class MenuPage : public Page {
    KORVEL_TYPE(MenuPage, Page);

    MenuPage() = default;

    // Scene setting: child name of the first social network's button (empty: the network's name
    // from the deployment settings).
    std::string socialNetworkButton;

    // Finds and binds every button.
    void Initialize() override;
    // Closes the menu.
    void HandleBackButton();
    // Closes the menu and, unless the scan overlay is the current page, opens it.
    void HandleScanButton();
    // The brand's wine catalogue ("/wines").
    void HandleExploreWines();
    // The retailer-locator site.
    void HandleWhereToBuy();
    // The coupon site.
    void HandleCouponOffers();
    // The recipes page ("/recipes"); also the push key "launch-holiday-tips".
    static void HandleHolidayTips();
    // Sends "App Shared", then offers the app download page ("/download") to the share sheet.
    void HandleShareButton();
    // The brand's page on the first social network.
    void HandleSocialNetwork();
    // The brand's profile on Instagram.
    void HandleInstagram();

    // The back key closes the menu.
    void OnBackKey() override;
};

}  // namespace korvel
