#include "platform/deploy/deployment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {

using platform::deploy::Parse;

nlohmann::json Shipped() {
    std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/content/deployment.json");
    return nlohmann::json::parse(in);
}

TEST(Deployment, ShippedFileLoadsAndDerivesTheFixedPaths) {
    auto loaded = platform::deploy::Load(std::string(KORVEL_SOURCE_DIR) + "/content/deployment.json");
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    const auto& d = *loaded.deployment;
    EXPECT_EQ(d.RecipesPage(), d.brandSite + "/recipes");
    EXPECT_EQ(d.ContactPage(), d.contactSite + "/contact/");
    EXPECT_EQ(d.GeoIpAddress("203.0.113.7"), d.geoIp + "/v2/free/203.0.113.7");
    EXPECT_EQ(platform::deploy::Deployment::Join("https://a.example/", "/wines"), "https://a.example/wines");
}

struct BadCase {
    const char* name;
    const char* pointer;  // JSON pointer of the value to replace
    nlohmann::json value;
    const char* errorNames;
};

class DeploymentBadValueTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(DeploymentBadValueTest, IsRefusedWithTheKeyNamed) {
    nlohmann::json doc = Shipped();
    doc[nlohmann::json::json_pointer(GetParam().pointer)] = GetParam().value;
    auto result = Parse(doc.dump(), "test.json");
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find(GetParam().errorNames), std::string::npos) << result.error;
}

INSTANTIATE_TEST_SUITE_P(
    Values, DeploymentBadValueTest,
    ::testing::Values(
        BadCase{"ServiceOverHttp", "/services/ipEcho", "http://ip.example", "services.ipEcho"},
        BadCase{"FormOverHttp", "/services/formCollection", "http://f.example", "formCollection"},
        BadCase{"AnalyticsOverHttp", "/services/analyticsEndpoint", "http://a.example", "analyticsEndpoint"},
        BadCase{"LinkWithOtherScheme", "/links/brandSite", "javascript:alert(1)", "links.brandSite"},
        BadCase{"LinkNotAUrl", "/links/couponSite", "coupons", "links.couponSite"},
        BadCase{"EmptyRequired", "/links/brandSiteHost", "", "links.brandSiteHost"},
        BadCase{"NumberForText", "/services/geoIp", 5, "services.geoIp"},
        BadCase{"PortTooLarge", "/push/port", 70000, "push.port"},
        BadCase{"PortText", "/push/port", "80", "push.port"},
        BadCase{"SectionNotObject", "/links", "x", "links"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Deployment, MissingKeysAndBrokenJsonAreRefusedAndOptionalOnesMayBeEmpty) {
    nlohmann::json doc = Shipped();
    doc["services"].erase("geoIp");
    auto missing = Parse(doc.dump(), "x.json");
    EXPECT_NE(missing.error.find("services.geoIp: missing"), std::string::npos) << missing.error;

    doc = Shipped();
    doc["services"]["analyticsEndpoint"] = "";
    doc["services"].erase("analyticsToken");
    EXPECT_TRUE(Parse(doc.dump()).ok()) << "no analytics endpoint keeps events queued";

    EXPECT_FALSE(Parse("{not json").ok());
    EXPECT_FALSE(Parse("[]").ok());
    EXPECT_FALSE(platform::deploy::Load("/no/such/deployment.json").ok());
}

}  // namespace
