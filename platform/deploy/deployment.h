#pragma once
// Deployment settings: every outside address the app uses and the push endpoint's port, read
// from one JSON file (content/deployment.json unless the command line names another).
// Addresses are checked at load: services must be https; links http or https; the log broadcast's
// destination a dotted IPv4 address and a port from 1 to 65535; the error names the key at fault.
#include <cstdint>
#include <optional>
#include <string>

namespace platform::deploy {

struct Deployment {
    // Links opened in the browser, and the texts the analytics events report for them.
    std::string brandSite;             // the brand's web site, e.g. "https://www.brand.example"
    std::string brandSiteHost;         // its full host name ("Site" of the wine catalogue link)
    std::string retailerLocator;       // the retailer-locator site
    std::string retailerLocatorHost;   // its host name
    std::string couponSite;            // the coupon site
    std::string couponDomain;          // its domain name
    std::string contactSite;           // the brand owner's site; the contact page is "/contact/"
    std::string socialNetworkName;     // the first social network's name
    std::string socialNetworkPage;     // the brand's page on it
    std::string instagramPage;         // the brand's page on the second network

    // Services (https only).
    std::string ipEcho;            // IP-echo service, GET on its root path
    std::string geoIp;             // geolocation base address; "/v2/free/<ip>" is appended
    std::string formCollection;    // form-collection endpoint of the sweepstakes entry
    std::string analyticsEndpoint; // empty: events stay queued
    std::string analyticsToken;    // project token sent with each batch; never logged

    // Local services.
    std::uint16_t pushPort = 47800;  // loopback port of the desktop push endpoint (0: any free)

    // The debug log broadcast: every log message as a UDP datagram (off unless switched on).
    bool logBroadcastEnabled = false;
    std::string logBroadcastAddress = "255.255.255.255";  // dotted IPv4 destination
    std::uint16_t logBroadcastPort = 9999;

    // Addresses derived from the fixed paths.
    std::string WinesPage() const { return Join(brandSite, "/wines"); }
    std::string RecipesPage() const { return Join(brandSite, "/recipes"); }
    std::string DownloadPage() const { return Join(brandSite, "/download"); }
    std::string ArPage() const { return Join(brandSite, "/ar"); }
    std::string ContactPage() const { return Join(contactSite, "/contact/"); }
    std::string RetailerLocatorPage() const { return Join(retailerLocator, "/"); }
    std::string CouponPage() const { return Join(couponSite, "/"); }
    std::string GeoIpAddress(const std::string& ip) const { return Join(geoIp, "/v2/free/") + ip; }

    // base without a trailing '/' followed by path.
    static std::string Join(const std::string& base, const std::string& path);
};

// The result of loading: the settings, or an error naming the file and the key at fault.
struct LoadResult {
    std::optional<Deployment> deployment;
    std::string error;
    bool ok() const { return deployment.has_value(); }
};

// Reads and validates a deployment file.
LoadResult Load(const std::string& path);
// Parses and validates deployment JSON text (`origin` names the source in errors).
LoadResult Parse(const std::string& text, const std::string& origin = "deployment");
// The shipped file: "deployment.json" in the content root (engine::Folders::ContentRoot()).
std::string DefaultPath();

// The deployment the running app uses (set once at start-up; defaults to the shipped file's
// values when it loads, or to empty addresses otherwise).
const Deployment& Current();
void SetCurrent(Deployment deployment);

}  // namespace platform::deploy
