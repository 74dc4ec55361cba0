#pragma once
// AppAddresses: the app's own outside addresses (the brand's pages, the retailer locator, the
// coupon site, the social-network pages, and the IP-echo, GeoIP and form-collection services),
// read by key from the deployment settings in force. AppDeploymentKeys() declares them, so that
// loading a deployment file checks them with the platform's keys (cmd/korvel passes them).
#include <span>
#include <string>

#include "platform/deploy/deployment.h"

namespace korvel {

// The app's keys of the deployment file: "links.*" and the app's "services.*".
std::span<const platform::deploy::Key> AppDeploymentKeys();

struct AppAddresses {
    // Links opened in the browser, and the texts the analytics events report for them.
    std::string brandSite;            // the brand's web site, e.g. "https://www.brand.example"
    std::string brandSiteHost;        // its full host name ("Site" of the wine catalogue link)
    std::string retailerLocator;      // the retailer-locator site
    std::string retailerLocatorHost;  // its host name
    std::string couponSite;           // the coupon site
    std::string couponDomain;         // its domain name
    std::string contactSite;          // the brand owner's site; the contact page is "/contact/"
    std::string socialNetworkName;    // the first social network's name
    std::string socialNetworkPage;    // the brand's page on it
    std::string instagramPage;        // the brand's page on the second network

    // Services (https only).
    std::string ipEcho;          // IP-echo service, GET on its root path
    std::string geoIp;           // geolocation base address; "/v2/free/<ip>" is appended
    std::string formCollection;  // form-collection endpoint of the sweepstakes entry

    // Addresses derived from the fixed paths.
    std::string WinesPage() const { return Join(brandSite, "/wines"); }
    std::string RecipesPage() const { return Join(brandSite, "/recipes"); }
    std::string DownloadPage() const { return Join(brandSite, "/download"); }
    std::string ArPage() const { return Join(brandSite, "/ar"); }
    std::string ContactPage() const { return Join(contactSite, "/contact/"); }
    std::string RetailerLocatorPage() const { return Join(retailerLocator, "/"); }
    std::string CouponPage() const { return Join(couponSite, "/"); }
    std::string IpEchoAddress() const { return Join(ipEcho, "/"); }
    std::string GeoIpAddress(const std::string& ip) const { return Join(geoIp, "/v2/free/") + ip; }

    // The app's addresses held by `deployment` ("" for each one it lacks).
    static AppAddresses From(const platform::deploy::Deployment& deployment);
    // The app's addresses of the deployment in force (platform::deploy::Current()).
    static AppAddresses Current();
    // Writes every address into `deployment` under its key (settings made in code).
    void WriteTo(platform::deploy::Deployment& deployment) const;

  private:
    static std::string Join(const std::string& base, const std::string& path) {
        return platform::deploy::Deployment::Join(base, path);
    }
};

}  // namespace korvel
