/*
 * Checks how a deployment document is read, from text through Parse and from disk through Load.
 * Valid() builds a document that passes as it stands; the tests alter parts of a fresh copy, dump
 * it to text and parse that against the declarations in kKeys. Success shows in ok() and the
 * deployment pointer, refusal in the error text, which carries the source name given to Parse and
 * the dotted key.
 */
#include "platform/deploy/deployment.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using platform::deploy::Key;
using platform::deploy::Kind;
using platform::deploy::Parse;

// A layer's own keys, as the app declares its addresses.
const Key kKeys[] = {
    {"links", "site", Kind::Link},
    {"links", "siteName", Kind::Text},
    {"services", "api", Kind::Service},
    {"services", "extra", Kind::Service, true},
};

// Fills the required entries of kKeys and leaves out services.extra, which is declared optional by
// its fourth field. The push port differs from the default of 47800, so a test can tell a value
// that was read from one that was filled in.
nlohmann::json Valid() {
    return {{"links", {{"site", "http://www.site.example/"}, {"siteName", "Site"}}},
            {"services",
             {{"api", "https://api.example"},
              {"analyticsEndpoint", "https://a.example"},
              {"analyticsToken", "t"}}},
            {"push", {{"port", 47801}}},
            {"other", {{"note", "kept"}, {"count", 3}}}};
}

TEST(Deployment, ValuesAreReadByKeyAndThePlatformsOwnSettingsAreFilled) {
    auto loaded = Parse(Valid().dump(), "test.json", kKeys);
    ASSERT_TRUE(loaded.ok()) << loaded.error;
    const auto& d = *loaded.deployment;
    EXPECT_EQ(d.Get("links.site"), "http://www.site.example/");
    EXPECT_EQ(d.Get("other.note"), "kept") << "undeclared values are kept too";
    // Get gives text whatever the JSON type was, so the integer 3 comes back as "3".
    EXPECT_EQ(d.Get("other.count"), "3");
    EXPECT_EQ(d.Get("services.extra"), "");
    EXPECT_FALSE(d.Has("services.extra"));
    EXPECT_EQ(d.analyticsEndpoint, "https://a.example");
    EXPECT_EQ(d.analyticsToken, "t");
    EXPECT_EQ(d.pushPort, 47801);
    // The link ends in a slash and the path begins with one; Join leaves a single slash between
    // them.
    EXPECT_EQ(platform::deploy::Deployment::Join(d.Get("links.site"), "/wines"),
              "http://www.site.example/wines");

    // The file from the source tree is loaded without kKeys, so the required keys of a layer play
    // no part in this check.
    auto shipped =
        platform::deploy::Load(std::string(KORVEL_SOURCE_DIR) + "/content/deployment.json");
    ASSERT_TRUE(shipped.ok()) << shipped.error;
    EXPECT_EQ(shipped.deployment->pushPort, 47800);
}

struct BadCase {
    const char* name;
    const char* pointer;  // JSON pointer of the value to replace
    nlohmann::json value;
    // Matched as a substring, so a case may give the whole message or just the key.
    const char* errorNames;
};

class DeploymentBadValueTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(DeploymentBadValueTest, IsRefusedWithTheKeyNamed) {
    nlohmann::json doc = Valid();
    // Assigning through a JSON pointer replaces a value or creates a missing one:
    // "/services/extra" is absent from Valid() and is added here, while "/links" swaps the whole
    // section for a string.
    doc[nlohmann::json::json_pointer(GetParam().pointer)] = GetParam().value;
    auto result = Parse(doc.dump(), "test.json", kKeys);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find(GetParam().errorNames), std::string::npos) << result.error;
}

INSTANTIATE_TEST_SUITE_P(
    Values, DeploymentBadValueTest,
    ::testing::Values(
        BadCase{"ServiceOverHttp", "/services/api", "http://api.example",
                "test.json: services.api: \"http://api.example\" must use https"},
        BadCase{"OptionalServiceOverHttp", "/services/extra", "http://x.example", "services.extra"},
        BadCase{"AnalyticsOverHttp", "/services/analyticsEndpoint", "http://a.example",
                "services.analyticsEndpoint"},
        BadCase{"LinkWithOtherScheme", "/links/site", "javascript:alert(1)", "links.site"},
        BadCase{"LinkNotAUrl", "/links/site", "coupons", "links.site"},
        BadCase{"EmptyRequired", "/links/siteName", "", "links.siteName: must not be empty"},
        BadCase{"NumberForText", "/links/siteName", 5, "links.siteName: expected a string"},
        BadCase{"PortTooLarge", "/push/port", 70000,
                "push.port: expected an integer from 0 to 65535"},
        BadCase{"PortText", "/push/port", "80", "push.port"},
        BadCase{"SectionNotObject", "/links", "x", "test.json: links: expected an object"},
        BadCase{"UndeclaredSectionNotObject", "/other", 1, "test.json: other: expected an object"},
        BadCase{"UndeclaredValueAnArray", "/other/note", nlohmann::json::array(),
                "other.note: expected a string or an integer"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Deployment, MissingKeysAndBrokenJsonAreRefusedAndOptionalOnesMayBeEmpty) {
    nlohmann::json doc = Valid();
    doc["services"].erase("api");
    auto missing = Parse(doc.dump(), "x.json", kKeys);
    EXPECT_NE(missing.error.find("x.json: services.api: missing"), std::string::npos)
        << missing.error;
    // The document still lacks services.api; only the declaration made that an error.
    EXPECT_TRUE(Parse(doc.dump(), "x.json").ok()) << "a key nobody declared is not required";

    // Starting over from Valid() brings services.api back, as its absence would fail the parse
    // with kKeys.
    doc = Valid();
    doc["services"]["analyticsEndpoint"] = "";
    doc["services"].erase("analyticsToken");
    doc.erase("push");
    auto optional = Parse(doc.dump(), "x.json", kKeys);
    ASSERT_TRUE(optional.ok()) << "no analytics endpoint keeps events queued";
    // With the push section gone the port is the default 47800, not the 47801 of Valid().
    EXPECT_EQ(optional.deployment->pushPort, 47800);

    EXPECT_FALSE(Parse("{not json").ok());
    // An array is well-formed JSON, but the top level has to be an object.
    EXPECT_FALSE(Parse("[]").ok());
    EXPECT_FALSE(platform::deploy::Load("/no/such/deployment.json").ok());
}

}  // namespace
