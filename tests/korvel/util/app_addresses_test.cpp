// The app's deployment keys: the shipped file loads with them, the fixed paths derive from it,
// and a bad app address is refused at load with its key named.
#include "korvel/util/app_addresses.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace korvel::test {
namespace {

// Built from the source directory the build passes in, so the tests do not depend on the folder
// they are run from.
const std::string kShippedPath = std::string(KORVEL_SOURCE_DIR) + "/content/deployment.json";

// Reads the file afresh on each call, so a test can edit its copy without affecting others. A
// missing or malformed file makes the parse throw, which fails the test.
nlohmann::json Shipped() {
    std::ifstream in(kShippedPath);
    return nlohmann::json::parse(in);
}

TEST(AppAddresses, ShippedFileLoadsAndDerivesTheFixedPaths) {
    auto loaded = platform::deploy::Load(kShippedPath, AppDeploymentKeys());
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    const AppAddresses a = AppAddresses::From(*loaded.deployment);
    EXPECT_EQ(a.brandSite, Shipped()["links"]["brandSite"]);
    // The bases are joined as they stand: the recipes path has no closing slash, while the contact
    // and echo addresses end in one.
    EXPECT_EQ(a.RecipesPage(), a.brandSite + "/recipes");
    EXPECT_EQ(a.ContactPage(), a.contactSite + "/contact/");
    EXPECT_EQ(a.IpEchoAddress(), a.ipEcho + "/");
    EXPECT_EQ(a.GeoIpAddress("203.0.113.7"), a.geoIp + "/v2/free/203.0.113.7");
    EXPECT_EQ(a.formCollection, Shipped()["services"]["formCollection"]);

    // A round trip through an empty Deployment shows that WriteTo stores values under the keys
    // From reads.
    platform::deploy::Deployment copy;
    a.WriteTo(copy);
    EXPECT_EQ(AppAddresses::From(copy).instagramPage, a.instagramPage);
}

struct BadCase {
    const char* name;
    const char* pointer;  // JSON pointer of the value to replace
    nlohmann::json value;
    const char* errorNames;
};

class AppAddressBadValueTest : public ::testing::TestWithParam<BadCase> {};

// Just one value of the shipped document is replaced, so a refusal that names the key can only
// come from that value.
TEST_P(AppAddressBadValueTest, IsRefusedWithTheKeyNamed) {
    nlohmann::json doc = Shipped();
    doc[nlohmann::json::json_pointer(GetParam().pointer)] = GetParam().value;
    auto result = platform::deploy::Parse(doc.dump(), "test.json", AppDeploymentKeys());
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find(GetParam().errorNames), std::string::npos) << result.error;
}

// Services must not use plain http, links must not use a script scheme, required text must not be
// empty, and a number is not taken as text.
INSTANTIATE_TEST_SUITE_P(
    Values, AppAddressBadValueTest,
    ::testing::Values(
        BadCase{"ServiceOverHttp", "/services/ipEcho", "http://ip.example", "services.ipEcho"},
        BadCase{"FormOverHttp", "/services/formCollection", "http://f.example", "formCollection"},
        BadCase{"LinkWithOtherScheme", "/links/brandSite", "javascript:alert(1)",
                "links.brandSite"},
        BadCase{"EmptyRequired", "/links/brandSiteHost", "", "links.brandSiteHost"},
        BadCase{"NumberForText", "/services/geoIp", 5, "services.geoIp"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppAddresses, AMissingAppKeyIsRefused) {
    nlohmann::json doc = Shipped();
    doc["services"].erase("geoIp");
    auto missing = platform::deploy::Parse(doc.dump(), "x.json", AppDeploymentKeys());
    // The message runs from the source name given to Parse, through the dotted key, to the
    // problem.
    EXPECT_NE(missing.error.find("x.json: services.geoIp: missing"), std::string::npos)
        << missing.error;
}

}  // namespace
}  // namespace korvel::test
