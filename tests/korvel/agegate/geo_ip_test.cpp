/*
 * Runs the country look-up end to end against a loopback server. A look-up first asks the echo
 * service for the external address, then asks the geolocation service with that address in the
 * path, and hands the country code from the body to the callback. Tests script the server before
 * starting a look-up, step frames until a callback or a log text appears, and then inspect the
 * answers, the log and the requests received. Network failures show up in the log and not in the
 * country callback, so both are watched.
 */
#include "korvel/agegate/geo_ip.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "tests/korvel/agegate/web_fixture.h"

namespace korvel::Vemora {

// Lets the text extraction be tested without a server. It stands outside the unnamed namespace, so
// other files can refer to it by name, for example in a friend declaration.
struct GeoIpTestAccess {
    static std::string Extract(std::string_view json, std::string_view key) {
        return GeoIp::ExtractJSONStringValue(json, key);
    }
};

namespace {

using engine::LogType;
using namespace std::chrono_literals;

// The callbacks capture `this` and write to `answers`, so a look-up should have ended before the
// fixture is destroyed.
class GeoIpTest : public korvel::testing::WebTest {
  protected:
    // Runs one country look-up to its end: the callback, or the given failure text in the log.
    void LookUp(const std::string& failureText = {}) {
        GeoIp::GetGeoIp([this](const std::string& code) { answers.push_back(code); });
        // Without a failure text only a callback ends the wait, and a look-up that fails runs into
        // the time limit of StepUntil. A failed assertion here leaves only LookUp, not the calling
        // test, so callers still check `answers` themselves.
        ASSERT_TRUE(StepUntil([&] {
            return !answers.empty() || (!failureText.empty() && log.Contains(failureText));
        }));
        world.StepFrames(3);  // nothing more may arrive
    }
    // Collects for the whole test, so counts add up over several look-ups unless the sink is
    // cleared in between.
    engine::ScopedLogCapture log;
    // One element per callback, which makes a repeated call visible as an extra entry.
    std::vector<std::string> answers;
};

struct BodyCase {
    const char* name;
    std::string body;
    std::string expected;
};

class GeoIpBodyTest : public GeoIpTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(GeoIpBodyTest, CallsBackWithTheCountryCodeOfTheRecord) {
    server.SetEchoIp("198.51.100.4\n");
    server.SetGeoBody(GetParam().body);
    LookUp();
    // Comparing with a one-element vector checks the code and also that the callback ran exactly
    // once.
    EXPECT_EQ(answers, std::vector<std::string>{GetParam().expected});
    // The echo body's line feed is trimmed before the address is appended to the path.
    const auto geo = server.RequestsTo("/v2/free/198.51.100.4");
    EXPECT_EQ(geo.size(), 1u);
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

// A body without a usable code still calls back, with an empty string. A key at the very start of
// the text counts as missing, even though "CA" follows it. Backslashes before quotes are removed
// before the search, so the escaped record still yields "DE".
INSTANTIATE_TEST_SUITE_P(
    Bodies, GeoIpBodyTest,
    ::testing::Values(
        BodyCase{"MemberAmongOthers",
                 R"({"ipAddress":"198.51.100.4","countryCode":"CA","countryName":"Canada"})", "CA"},
        BodyCase{"MissingMember", R"({"ipAddress":"198.51.100.4","countryName":"Canada"})", ""},
        BodyCase{"KeyAtPositionZero", R"(countryCode":"CA"})", ""},
        BodyCase{"NotJson", "<html><body>Bad gateway</body></html>", ""},
        BodyCase{"EscapedQuotesAreUndoneFirst", R"({\"countryCode\":\"DE\"})", "DE"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GeoIpTest, NoNetworkLogsBothErrorsAndNeverCallsBack) {
    Change([](auto& d) { d.Set("services.ipEcho", DeadAddress()); });
    // This is the second of the two messages. Waiting for the shared prefix "GetGeoIp ERROR(ip):"
    // would already stop at the first one. The spelling must match the logged text exactly.
    LookUp("GetGeoIp ERROR(ip): unkown error");
    EXPECT_TRUE(answers.empty());
    const auto messages = log.sink().Messages();
    // An assertion rather than an expectation, because errors[0] and errors[1] are read below.
    ASSERT_EQ(log.Count(LogType::Error), 2u);
    std::vector<std::string> errors;
    for (const auto& m : messages)
        if (m.type == LogType::Error) errors.push_back(m.text);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(errors[0].rfind("GetGeoIp ERROR(ip):", 0), 0u);
    EXPECT_GT(errors[0].size(), std::string("GetGeoIp ERROR(ip):").size())
        << "the error text follows";
    EXPECT_EQ(errors[1], "GetGeoIp ERROR(ip): unkown error");
    EXPECT_TRUE(server.Requests().empty());
}

// The echo step succeeds here and only the second request fails, which logs one error, not the two
// of a failed echo request.
TEST_F(GeoIpTest, GeolocationNetworkErrorIsLoggedWithoutCallback) {
    server.SetEchoIp("198.51.100.4");
    Change([](auto& d) { d.Set("services.geoIp", DeadAddress()); });
    LookUp("GetGeoIp ERROR(geo):");
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(log.Count(LogType::Error, "GetGeoIp ERROR(geo):"), 1u);
    EXPECT_EQ(log.Count(LogType::Error), 1u);
}

TEST_F(GeoIpTest, EmptyAnswersEndSilentlyOrWithTheUnknownError) {
    // An empty echo body is no address.
    server.SetEchoIp("");
    // An empty body is no transport error, so only the unknown-error message is expected, without
    // a network message before it.
    LookUp("GetGeoIp ERROR(ip): unkown error");
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(server.Requests().size(), 1u) << "no geolocation request without an address";

    // An empty geolocation body ends the look-up without a callback or a log line.
    log.sink().Clear();
    server.SetEchoIp("198.51.100.4");
    server.SetGeoBody("");
    GeoIp::GetGeoIp([this](const std::string& code) { answers.push_back(code); });
    // Silence gives nothing to wait for. The test waits until the server has seen the geolocation
    // request, then allows 60 frames and 50 ms of real time for a wrong callback or log line to
    // turn up.
    ASSERT_TRUE(StepUntil([&] { return server.RequestsTo("/v2/free/198.51.100.4").size() == 1; }));
    world.StepFrames(30);
    std::this_thread::sleep_for(50ms);
    world.StepFrames(30);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(log.Count(LogType::Error), 0u);
}

// Only a transport failure counts as failure. The body sent with status 503 is passed on as if it
// were the address, so the callback receives "forced error" and not nullopt.
TEST_F(GeoIpTest, HttpErrorStatusIsNotAFailure) {
    server.SetForcedStatus(503);
    std::vector<std::optional<std::string>> addresses;
    GeoIp::GetExternalIp([&](const std::optional<std::string>& a) { addresses.push_back(a); });
    ASSERT_TRUE(StepUntil([&] { return !addresses.empty(); }));
    EXPECT_EQ(addresses.front(), std::optional<std::string>("forced error"));
}

// Unlike GetGeoIp, which stays silent towards its caller on failure, GetExternalIp reports it by
// calling back with nullopt.
TEST_F(GeoIpTest, ExternalIpFailureCallsBackWithNoAddress) {
    Change([](auto& d) { d.Set("services.ipEcho", DeadAddress()); });
    std::vector<std::optional<std::string>> addresses;
    GeoIp::GetExternalIp([&](const std::optional<std::string>& a) { addresses.push_back(a); });
    ASSERT_TRUE(StepUntil([&] { return !addresses.empty(); }));
    EXPECT_EQ(addresses.front(), std::nullopt);
}

TEST_F(GeoIpTest, ServiceThatNeverAnswersEndsAsALoggedFailure) {
    // The default of 30 seconds, which TearDown restores, would outlast the ten seconds StepUntil
    // waits; 300 ms lets the request time out well within them.
    engine::net::SetDefaultTimeout(300ms);
    server.SetHang(true);
    LookUp("GetGeoIp ERROR(ip): unkown error");
    server.SetHang(false);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(log.Count(LogType::Error, "GetGeoIp ERROR(ip):"), 2u);
}

// The slashes, `?` and `#` have to be escaped when the address is appended. Unescaped, `?x=1`
// would become a query, `#frag` would not be sent and the dots could lead to another path.
TEST_F(GeoIpTest, EchoedAddressCannotChangeTheGeolocationPath) {
    server.SetEchoIp("1.2.3.4/../../form?x=1#frag");
    server.SetGeoBody(R"({"a":1,"countryCode":"JP"})");
    LookUp();
    EXPECT_EQ(answers, std::vector<std::string>{"JP"});
    // Apart from the echo request to "/", each request must stay below /v2/free/.
    for (const auto& r : server.Requests())
        EXPECT_TRUE(r.path == "/" || r.path.rfind("/v2/free/", 0) == 0) << r.path;
    EXPECT_EQ(server.RequestsTo("/v2/free/1.2.3.4/../../form?x=1#frag").size(), 1u)
        << "the whole address arrives as one path segment";
}

TEST_F(GeoIpTest, OneComponentOnAPersistentObjectServesEveryLookUp) {
    GeoIp* first = GeoIp::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->sceneObject().name(), "GeoIp");
    EXPECT_TRUE(first->sceneObject().persistent());
    EXPECT_EQ(GeoIp::Instance(), first);
    // The instance has to survive both the scene unload and the frame after it; a second component
    // would show as a different pointer.
    world.UnloadScene();
    world.Step();
    EXPECT_EQ(GeoIp::Instance(), first);
}

TEST_F(GeoIpTest, ConcurrentLookUpsEachCallBack) {
    server.SetEchoIp("198.51.100.4");
    server.SetGeoBody(R"({"x":"y","countryCode":"BE"})");
    // The three look-ups start without a frame in between, so they overlap. Each makes its own two
    // requests, 3 * 2 = 6, and none reuses another's result.
    for (int i = 0; i < 3; ++i)
        GeoIp::GetGeoIp([this](const std::string& c) { answers.push_back(c); });
    ASSERT_TRUE(StepUntil([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers, (std::vector<std::string>{"BE", "BE", "BE"}));
    EXPECT_EQ(server.Requests().size(), 6u);
}

struct ExtractCase {
    const char* name;
    const char* json;
    const char* expected;
};

class GeoIpExtractTest : public ::testing::TestWithParam<ExtractCase> {};

// The extraction is a plain text search, not a JSON parser: it returns what stands between the
// next pair of quotes after the quoted key.
TEST_P(GeoIpExtractTest, TakesTheNextQuotedText) {
    EXPECT_EQ(GeoIpTestAccess::Extract(GetParam().json, "countryCode"), GetParam().expected);
}

// With the number 7 as value, the next quoted text is the following key, so the result is "name".
// When an opening or closing quote is lacking, the result is empty.
INSTANTIATE_TEST_SUITE_P(
    Texts, GeoIpExtractTest,
    ::testing::Values(
        ExtractCase{"Plain", R"({"countryCode":"US"})", "US"},
        ExtractCase{"NumberTakesNextString", R"({"countryCode":7,"name":"X"})", "name"},
        ExtractCase{"NoClosingQuote", R"({"countryCode":"US)", ""},
        ExtractCase{"NoQuoteAfterKey", R"({"countryCode)", ""},
        ExtractCase{"KeyEndsTheText",
                    R"({"countryCode)"
                    "\"",
                    ""},
        ExtractCase{"FirstOccurrenceWins", R"({"countryCode":"FR","countryCode":"IT"})", "FR"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::Vemora
