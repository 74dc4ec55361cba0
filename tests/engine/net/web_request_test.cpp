/*
 * Sends requests through the engine's web client to a local HTTPS server and checks what the
 * caller gets back for answers, failures, timeouts and aborts. The fixture trusts the test
 * certificate authority before each test and resets that setting afterwards, because it lives
 * outside the session. Most tests go through the blocking Perform; those using Send need something
 * to drive the transfer, be it PollFor, Wait or a World's frames. In each result, networkError
 * separates a request that got no usable answer from one the server answered, whatever the HTTP
 * status.
 */
#include "engine/net/web_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/net/await.h"
#include "engine/scene/world.h"
#include "tests/support/https_server/https_server.h"

namespace {

using namespace std::chrono_literals;
using engine::net::FormField;
using engine::net::Request;
using engine::net::Session;
using engine::net::WebResult;
using korvel::testing::CertKind;
using korvel::testing::HttpsServer;

class WebRequestTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::net::SetCaFile(korvel::testing::Pki().caCert.string()); }
    void TearDown() override { engine::net::SetCaFile(""); }

    // Five seconds by default keeps a stuck request from holding the test for the client's own
    // thirty second limit.
    WebResult Get(const std::string& url, std::chrono::milliseconds timeout = 5s) {
        Request r = Request::Get(url);
        r.timeout = timeout;
        return session.Perform(std::move(r));
    }
    Session session;
};

TEST_F(WebRequestTest, HttpAnswerCarriesStatusAndBody) {
    HttpsServer server;
    server.SetEchoIp("198.51.100.4\n");
    WebResult ok = Get(server.BaseUrl() + "/");
    EXPECT_TRUE(ok.done);
    EXPECT_FALSE(ok.networkError);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "198.51.100.4\n");
    EXPECT_EQ(ok.Header("Content-Type").value_or(""), "text/plain");

    // Applies to requests made from here on; the server keeps running between the two calls.
    server.SetForcedStatus(503);
    WebResult error = Get(server.BaseUrl() + "/");
    EXPECT_FALSE(error.networkError) << "an HTTP error is an answer, not a network error";
    EXPECT_EQ(error.status, 503);
    EXPECT_EQ(error.body, "forced error");
    EXPECT_FALSE(error.IsSuccess());
}

TEST_F(WebRequestTest, NoListenerIsANetworkErrorWithText) {
    // With no server behind the port there is no HTTP answer, so status stays 0 and the text in
    // error is all a caller can show.
    WebResult r = Get("https://127.0.0.1:" + std::to_string(korvel::testing::UnusedPort()) + "/");
    EXPECT_TRUE(r.networkError);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error.empty());
}

TEST_F(WebRequestTest, NameResolutionFailureIsANetworkError) {
    // The top-level name invalid is reserved and never resolves, so this fails the same way with
    // or without a network.
    WebResult r = Get("https://no-such-host.invalid/");
    EXPECT_TRUE(r.networkError);
    EXPECT_FALSE(r.error.empty());
}

TEST_F(WebRequestTest, LoopbackOnlyRefusesOtherHostsBeforeAnyLookUp) {
    // The flag belongs to the whole process, not to the session, so the old value is put back at
    // the end for the tests that follow.
    const bool was = engine::net::LoopbackOnly();
    engine::net::SetLoopbackOnly(true);
    HttpsServer server;
    server.SetEchoIp("198.51.100.4\n");
    EXPECT_EQ(Get(server.BaseUrl() + "/").status, 200) << "loopback still answers";
    // The last address begins like a loopback address but is an ordinary host name, which a check
    // on the prefix alone would let through.
    for (const char* url : {"https://198.51.100.7/", "https://ip-echo.example/",
                            "http://[2001:db8::1]/", "https://127.0.0.1.example/"}) {
        WebResult r = Get(url);
        EXPECT_TRUE(r.networkError) << url;
        // The text shows that the request was refused by the rule; a failed look-up or connection
        // would also set networkError.
        EXPECT_NE(r.error.find("loopback"), std::string::npos) << url << ": " << r.error;
    }
    // The decision rests on the host alone: scheme, port and path make no difference, and IPv6
    // loopback and the name localhost count too.
    for (const char* url : {"https://127.0.0.1:8443/x", "http://[::1]/", "https://localhost/"})
        EXPECT_TRUE(engine::net::IsLoopbackUrl(url)) << url;
    // The checks above are EXPECTs, which carry on after a failure, so this line is still reached.
    engine::net::SetLoopbackOnly(was);
}

TEST_F(WebRequestTest, MalformedUrlEndsAsNetworkErrorInsteadOfCrashing) {
    // The last two are well-formed URLs with schemes other than HTTP. The file one names something
    // that exists on a usual Linux system, so a client that read it would end without a network
    // error.
    for (const char* url : {"", "not a url", "ftp://127.0.0.1/", "file:///etc/passwd"}) {
        WebResult r = Get(url);
        EXPECT_TRUE(r.done) << url;
        EXPECT_TRUE(r.networkError) << url;
    }
}

struct TlsCase {
    const char* name;
    CertKind cert;
    bool trustTestCa;
    bool succeeds;
};

// Inherits the fixture as well as the parameter, so the test authority is already trusted when the
// test body starts.
class TlsTest : public WebRequestTest, public ::testing::WithParamInterface<TlsCase> {};

TEST_P(TlsTest, VerifiesPeerAndHostName) {
    const TlsCase& c = GetParam();
    HttpsServer server(c.cert);
    // Has to come before the request, since SetUp has already trusted the test authority. TearDown
    // resets the setting for the next case.
    if (!c.trustTestCa) engine::net::SetCaFile("");
    WebResult r = Get(server.BaseUrl() + "/");
    // The flag must be the exact opposite of the expected success: a refused certificate counts as
    // a network error and not as an HTTP answer.
    EXPECT_EQ(r.networkError, !c.succeeds) << r.error;
    if (c.succeeds) {
        EXPECT_EQ(r.status, 200);
    } else {
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.body.empty()) << "nothing from an unverified peer may reach the caller";
        EXPECT_FALSE(r.error.empty());
    }
}

// TestCaNotTrusted serves the same certificate as Valid, so only the trust setting can explain its
// failure. The three rows between keep the authority trusted and change the certificate.
INSTANTIATE_TEST_SUITE_P(Certificates, TlsTest,
                         ::testing::Values(TlsCase{"Valid", CertKind::Valid, true, true},
                                           TlsCase{"Expired", CertKind::Expired, true, false},
                                           TlsCase{"WrongHost", CertKind::WrongHost, true, false},
                                           TlsCase{"UnknownCa", CertKind::UnknownCa, true, false},
                                           TlsCase{"TestCaNotTrusted", CertKind::Valid, false,
                                                   false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct EncodeCase {
    const char* name;
    std::vector<FormField> fields;
    const char* encoded;
};

class FormEncodingTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(FormEncodingTest, EscapesReservedCharactersAndKeepsOrder) {
    EXPECT_EQ(engine::net::EncodeForm(GetParam().fields), GetParam().encoded);
}

// A space becomes %20, which leaves no doubt about a plus sign, itself written %2B. Text is
// escaped byte by byte as UTF-8, so ë turns into the two escapes %C3%AB. A field with an empty
// value keeps its name and equals sign.
INSTANTIATE_TEST_SUITE_P(
    Fields, FormEncodingTest,
    ::testing::Values(
        EncodeCase{"Empty", {}, ""},
        EncodeCase{"Plain", {{"age", "30"}, {"promotions", "Y"}}, "age=30&promotions=Y"},
        EncodeCase{"Reserved",
                   {{"email", "a+b@c.d"}, {"name", "O'Neil & Co=1"}, {"q", "50%/?#"}},
                   "email=a%2Bb%40c.d&name=O%27Neil%20%26%20Co%3D1&q=50%25%2F%3F%23"},
        EncodeCase{"NonAscii", {{"name", "Zoë"}}, "name=Zo%C3%AB"},
        EncodeCase{"EmptyValueAndControl", {{"phone", ""}, {"x", "a\nb"}}, "phone=&x=a%0Ab"},
        EncodeCase{"OrderKept", {{"z", "1"}, {"a", "2"}, {"m", "3"}}, "z=1&a=2&m=3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebRequestTest, FormPostArrivesDecodableInFieldOrder) {
    HttpsServer server;
    std::vector<FormField> fields = {{"email", "x+y@z.io"},      {"name", "Anne-Marie O'Hara"},
                                     {"phone", "0123456789"},    {"age", "30"},
                                     {"gender", "Other & more"}, {"promotions", "Y"}};
    WebResult r = session.Perform(Request::PostForm(server.BaseUrl() + "/form", fields));
    ASSERT_EQ(r.status, 200) << r.error;
    auto got = server.RequestsTo("/form");
    // Stops here if the count is wrong, because the lines below index the first request. It also
    // shows that the form was sent only once.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    // Compares the raw body with the encoder's output, so the wire carries exactly what the
    // encoding cases above check, in the same order.
    EXPECT_EQ(got[0].body, engine::net::EncodeForm(fields));
}

TEST_F(WebRequestTest, SlowServerPastTheTimeoutIsANetworkError) {
    HttpsServer server;
    server.SetHang(true);
    WebResult r = Get(server.BaseUrl() + "/", 300ms);
    EXPECT_TRUE(r.networkError);
    // The first letter is left out so that both Timeout and timeout match.
    EXPECT_NE(r.error.find("imeout"), std::string::npos) << r.error;
    server.SetHang(false);
}

TEST_F(WebRequestTest, SlowServerWithinTheTimeoutAnswers) {
    HttpsServer server;
    // Well inside the five seconds that Get allows.
    server.SetDelay(150ms);
    WebResult r = Get(server.BaseUrl() + "/");
    EXPECT_EQ(r.status, 200) << r.error;
}

TEST_F(WebRequestTest, CallbackRunsInsidePollAndAbortEndsARunningRequest) {
    HttpsServer server;
    server.SetHang(true);
    int calls = 0;
    WebResult seen;
    // The callback writes to locals through references, so the request must be over before they go
    // out of scope. The session is a fixture member and outlives them; Abort below ends the
    // request in time.
    auto handle = session.Send(Request::Get(server.BaseUrl() + "/"), [&](const WebResult& r) {
        ++calls;
        seen = r;
    });
    EXPECT_EQ(calls, 0) << "callbacks never run inside Send";
    EXPECT_FALSE(handle.IsDone());
    // Gives the request about 50 ms to get under way, so that Abort meets a running transfer and
    // not one still waiting to start.
    for (int i = 0; i < 5; ++i) session.PollFor(10ms);
    EXPECT_EQ(calls, 0);
    handle.Abort();
    // No poll happens in between, so Abort itself runs the callback before it returns.
    EXPECT_EQ(calls, 1);
    // An aborted request reports both flags, so code that looks only at networkError still treats
    // it as failed.
    EXPECT_TRUE(seen.aborted);
    EXPECT_TRUE(seen.networkError);
    EXPECT_EQ(session.Running(), 0);
    handle.Abort();  // a second abort changes nothing
    EXPECT_EQ(calls, 1);
    server.SetHang(false);
}

TEST_F(WebRequestTest, ManyConcurrentRequestsAllComplete) {
    HttpsServer server;
    server.SetDelay(20ms);
    std::vector<engine::net::RequestHandle> handles;
    // All eight are sent before the first wait, so they are in flight together.
    for (int i = 0; i < 8; ++i)
        handles.push_back(session.Send(Request::Get(server.BaseUrl() + "/")));
    // Waits in the order of sending, whichever finishes first, so Wait must also return for a
    // handle that is already done.
    for (auto& h : handles) session.Wait(h);
    for (auto& h : handles) EXPECT_EQ(h.Result().status, 200) << h.Result().error;
}

TEST_F(WebRequestTest, AnyWorldsFramesDriveTheMainSessionWithoutSetUp) {
    HttpsServer server;
    engine::World world;
    // The free function uses the engine's main session and not the fixture's, which nothing polls
    // in this test.
    auto handle = engine::net::Send(Request::Get(server.BaseUrl() + "/"));
    // Real time must pass for the transfer; the frames alone poll it.
    for (int i = 0; i < 500 && !handle.IsDone(); ++i) {
        world.Step();
        // With up to 500 rounds of 10 ms the request gets at least five seconds before the test
        // gives up.
        std::this_thread::sleep_for(10ms);
    }
    // Result is read only once the request is known to be done.
    ASSERT_TRUE(handle.IsDone());
    EXPECT_EQ(handle.Result().status, 200) << handle.Result().error;
}

TEST(WebRequestDefaults, TimeoutIsThirtySecondsUnlessSet) {
    EXPECT_EQ(engine::net::DefaultTimeout(), std::chrono::seconds(30));
}

}  // namespace
