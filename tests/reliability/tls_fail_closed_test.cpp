// Every outside service fails closed: against a server whose certificate is expired, for another
// host, issued by an unknown CA or self-signed, no request reaches it, the failure is logged and
// the feature reports nothing. A deployment naming a service over http:// is refused at load.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/net/await.h"
#include "engine/net/web_request.h"
#include "engine/scene/world.h"
#include "korvel/agegate/geo_ip.h"
#include "korvel/services/email_capture.h"
#include "korvel/util/app_addresses.h"
#include "platform/analytics/analytics.h"
#include "platform/deploy/deployment.h"
#include "tests/support/https_server/https_server.h"

namespace {

using namespace std::chrono_literals;
using korvel::testing::CertKind;
using korvel::testing::HttpsServer;

// `name` becomes the suffix of the test name, which GoogleTest limits to letters, digits and
// underscores, and also part of a folder name.
struct BadCert {
    const char* name;
    CertKind kind;
};

// Runs two local HTTPS servers, one with a good certificate and one with the parameter's faulty
// one. A test sends one service to the bad server and the rest to the good one, then checks that
// the bad server recorded no request.
class TlsFailsClosed : public ::testing::TestWithParam<BadCert> {
  protected:
    void SetUp() override {
        // Trusting the test CA lets the good server be accepted and makes the expired and
        // wrong-host certificates fail for their own defect, not for an unknown issuer.
        engine::net::SetCaFile(korvel::testing::Pki().caCert.string());
        saved_ = platform::deploy::Current();
    }
    // The deployment and the CA file are process-wide settings, so they are put back for the tests
    // that follow.
    void TearDown() override {
        platform::deploy::SetCurrent(saved_);
        engine::net::SetCaFile("");
    }
    // Points the services at `good` except the ones `edit` moves to the bad server.
    void Point(const std::function<void(platform::deploy::Deployment&)>& edit) {
        platform::deploy::Deployment d = saved_;
        d.Set("services.ipEcho", good.BaseUrl());
        d.Set("services.geoIp", good.BaseUrl());
        d.Set("services.formCollection", good.BaseUrl() + "/form");
        // Runs after the defaults are set, so whatever `edit` changes wins. The edits apply to a
        // copy, and `saved_` stays as TearDown needs it.
        edit(d);
        platform::deploy::SetCurrent(d);
    }
    // Steps the world on the test's own thread until `done` holds, because callbacks and log lines
    // may depend on frames running. The condition is tested first, so one that already holds costs
    // no step; after 10 seconds the result is false.
    bool StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world.Step();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Members are built in declaration order, so placing this one first installs the hook before
    // the world exists.
    struct PollHook {
        PollHook() { engine::net::InstallFrameHook(); }
    } pollHook;
    HttpsServer good;
    HttpsServer bad{GetParam().kind};
    engine::World world;
    platform::deploy::Deployment saved_;
};

TEST_P(TlsFailsClosed, IpEcho) {
    Point([&](auto& d) { d.Set("services.ipEcho", bad.BaseUrl()); });
    engine::ScopedLogCapture log;
    bool called = false;
    // Starts with a value so that the later check proves the callback passed an empty address,
    // rather than that nothing was assigned.
    std::optional<std::string> address = "unset";
    korvel::Vemora::GeoIp::GetExternalIp([&](const auto& a) {
        called = true;
        address = a;
    });
    ASSERT_TRUE(StepUntil([&] { return called; }));
    EXPECT_FALSE(address.has_value());
    EXPECT_EQ(log.Count(engine::LogType::Error, "GetGeoIp ERROR(ip)"), 1u);
    EXPECT_TRUE(bad.Requests().empty());
}

// The lookup takes two steps: the address comes from the IP echo, then the location from the
// second service. The echo is left on the good server so that the failure falls on the second
// step.
TEST_P(TlsFailsClosed, Geolocation) {
    good.SetEchoIp("203.0.113.7");
    Point([&](auto& d) { d.Set("services.geoIp", bad.BaseUrl()); });
    engine::ScopedLogCapture log;
    bool called = false;
    korvel::Vemora::GeoIp::GetGeoIp([&](const std::string&) { called = true; });
    // The callback is not invoked on this failure, so the log line is the signal to wait for.
    ASSERT_TRUE(StepUntil([&] { return log.Contains("GetGeoIp ERROR(geo)"); }));
    EXPECT_FALSE(called);
    EXPECT_EQ(good.Requests().size(), 1u) << "the IP echo was asked";
    EXPECT_TRUE(bad.Requests().empty());
}

TEST_P(TlsFailsClosed, SweepstakesForm) {
    Point([&](auto& d) { d.Set("services.formCollection", bad.BaseUrl() + "/form"); });
    engine::ScopedLogCapture log;
    korvel::EmailCapture::PostData("tls@example.com", "Tls", "5550100", 30, "F", true);
    // PostData is given no callback here, so the first error in the log marks the end of the
    // attempt.
    ASSERT_TRUE(StepUntil([&] { return log.Count(engine::LogType::Error) > 0; }));
    EXPECT_TRUE(bad.Requests().empty());
    EXPECT_FALSE(log.Contains("tls@example.com")) << "the entry stays out of the log";
}

TEST_P(TlsFailsClosed, Analytics) {
    // The process id and certificate name keep parallel runs apart. Leftovers are removed first,
    // since an old queued event would upset the pending count of 1.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("korvel-tls-analytics-" + std::to_string(::getpid()) + GetParam().name);
    std::filesystem::remove_all(folder);
    engine::ScopedLogCapture log;
    {
        platform::analytics::Config c;
        c.dataFolder = folder;
        c.endpoint = bad.BaseUrl() + "/analytics";
        c.requestTimeout = 5s;
        platform::analytics::Client client(c);
        client.Track("tls");
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The world is not stepped here: the client has to send without help from frames.
        while (!log.Contains("Analytics: sending failed") &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        EXPECT_TRUE(log.Contains("Analytics: sending failed"));
        EXPECT_EQ(client.PendingCount(), 1u) << "the event stays queued";
    }
    EXPECT_TRUE(bad.Requests().empty());
    std::filesystem::remove_all(folder);
}

// Four certificates times four tests give 16 runs, with names such as
// Certificates/TlsFailsClosed.IpEcho/Expired.
INSTANTIATE_TEST_SUITE_P(Certificates, TlsFailsClosed,
                         ::testing::Values(BadCert{"Expired", CertKind::Expired},
                                           BadCert{"WrongHost", CertKind::WrongHost},
                                           BadCert{"UnknownCa", CertKind::UnknownCa},
                                           BadCert{"SelfSigned", CertKind::SelfSigned}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeploymentLoad, RefusesAServiceOverPlainHttp) {
    std::string shipped;
    ASSERT_TRUE(engine::ReadWholeFile(std::string(KORVEL_SOURCE_DIR) + "/content/deployment.json",
                                      shipped));
    // The shipped text must load unchanged, or the refusals below would not prove that the http
    // address caused them.
    ASSERT_TRUE(
        platform::deploy::Parse(shipped, "deployment.json", korvel::AppDeploymentKeys()).ok());
    for (const char* key : {"ipEcho", "geoIp", "formCollection", "analyticsEndpoint"}) {
        std::string text = shipped;
        // Finds the value by text, so the file must write the key with exactly one space after the
        // colon. For geoIp the pattern is 10 characters long; `at` is then the first character of
        // the value, and the replacement runs up to its closing quote.
        const std::string from = std::string("\"") + key + "\": \"";
        const auto at = text.find(from) + from.size();
        text.replace(at, text.find('"', at) - at, "http://plain.example/x");
        const auto result =
            platform::deploy::Parse(text, "deployment.json", korvel::AppDeploymentKeys());
        EXPECT_FALSE(result.ok()) << key;
        // The error has to name the offending key and mention https, so that whoever edits the
        // deployment can find the entry.
        EXPECT_NE(result.error.find(key), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("https"), std::string::npos) << result.error;
    }
}

}  // namespace
