// Deployment settings: arbitrary text as the settings file. A refusal names the origin; accepted
// settings have https services only.
#include <curl/curl.h>

#include "korvel/util/app_addresses.h"
#include "platform/deploy/deployment.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The scheme as curl, which sends the requests, reads the address ("HTTPS:/host" is https).
bool HttpsOrEmpty(const std::string& address) {
    if (address.empty()) return true;
    CURLU* url = curl_url();
    char* scheme = nullptr;
    const bool https = curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK &&
                       curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                       std::string(scheme) == "https";
    curl_free(scheme);
    curl_url_cleanup(url);
    return https;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const auto result = platform::deploy::Parse(std::string(fuzz::Text(data, size)), "fuzz.json",
                                                korvel::AppDeploymentKeys());
    if (!result.ok()) {
        if (result.error.find("fuzz.json") == std::string::npos) __builtin_trap();
        return 0;
    }
    const auto& d = *result.deployment;
    const auto app = korvel::AppAddresses::From(d);
    for (const auto* service : {&app.ipEcho, &app.geoIp, &app.formCollection, &d.analyticsEndpoint})
        if (!HttpsOrEmpty(*service)) __builtin_trap();
    (void)app.GeoIpAddress("127.0.0.1");
    return 0;
}
