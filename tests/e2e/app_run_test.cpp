// The real korvel executable running the app scene: the first page from the stored age flag (seen
// in a screenshot), the start-up events in the analytics queue, the camera permission through the
// Android runtime, the deployment's services reached with the CA file given, and push messages
// sent with `korvel push send` to a running app.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/process.h"
#include "tests/support/gpu.h"
#include "tests/support/https_server/https_server.h"

namespace korvel::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Long enough never to end on its own before the test stops it (fixed-step frame time).
constexpr const char* kLongRun = "36000";

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Services at a loopback port nothing listens on: look-ups fail at once.
std::string NoServices() {
    return "https://127.0.0.1:" + std::to_string(korvel::testing::UnusedPort());
}

struct StartCase {
    const char* name;
    bool ageCheckStored;
    bool denyCamera;
    Shown shown;  // what fills the screen after 1.2 s
    size_t initialStartups;
};
inline void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class StartUpRun : public E2eTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUpRun, FirstPageAndStartUpEvents) {
    const StartCase& k = GetParam();
    if (k.ageCheckStored) StoreAgeCheck();
    const fs::path config = WriteScratch("deployment.json", DeploymentJson(NoServices()));
    const fs::path shot = scratch / "shot.png";
    std::vector<std::string> args{"run",           "--scene",         AppScene().string(),
                                  "--headless",    "--seconds",       "1.5",
                                  "--data-dir",    dataDir.string(),  "--config",
                                  config.string(), "--screenshot-at", "1.2:" + shot.string()};
    if (k.denyCamera) args.push_back("--deny-camera");
    const RunResult run = RunKorvel(args);
    if (run.code == 1 && run.output.find("cannot render headless") != std::string::npos)
        KORVEL_NO_GPU(run.output);
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("app_start.json: 90 frames, 1.5 s"), std::string::npos) << run.output;

    EXPECT_STREQ(ShownName(CentreOf(shot)), ShownName(k.shown));

    EXPECT_EQ(Events("Initial Startup").size(), k.initialStartups);
    for (const Event& e : Events("Initial Startup")) EXPECT_FALSE(e.properties.has_value());
    // Identified by the device's id before "Start up" was sent.
    const std::vector<Event> startUp = Events("Start up");
    ASSERT_EQ(startUp.size(), 1u);
    ASSERT_TRUE(startUp[0].properties.has_value());
    EXPECT_EQ(*startUp[0].properties,
              (std::map<std::string, std::string>{{"Operating System", "Android"}}));
    const std::string deviceId = ReadText(dataDir / "device_id");
    EXPECT_EQ(startUp[0].distinctId.size(), 32u);
    EXPECT_NE(deviceId.find(startUp[0].distinctId), std::string::npos) << deviceId;
}

INSTANTIATE_TEST_SUITE_P(
    Flags, StartUpRun,
    ::testing::Values(StartCase{"EmptyDataFolder", false, false, Shown::AgeGate, 1},
                      StartCase{"AgeCheckStored", true, false, Shown::ScanOverlay, 0},
                      StartCase{"AgeCheckStoredCameraDenied", true, true, Shown::NoCamera, 0}),
    [](const auto& info) { return std::string(info.param.name); });

using SecondStart = E2eTest;

// Two runs in one data folder: the queue and the device identity carry over; the second run,
// with the flag stored in between, opens the scan overlay and sends no "Initial Startup".
TEST_F(SecondStart, QueueAndIdentityCarryOver) {
    const fs::path config = WriteScratch("deployment.json", DeploymentJson(NoServices()));
    const auto runOnce = [&](const std::string& shot) {
        return RunKorvel({"run", "--scene", AppScene().string(), "--backend", "headless",
                          "--seconds", "1.5", "--data-dir", dataDir.string(), "--config",
                          config.string(), "--screenshot-at", "1.2:" + (scratch / shot).string()});
    };
    const RunResult first = runOnce("first.png");
    if (first.code == 1 && first.output.find("cannot render headless") != std::string::npos)
        KORVEL_NO_GPU(first.output);
    ASSERT_EQ(first.code, 0) << first.output;
    StoreAgeCheck();
    const RunResult second = runOnce("second.png");
    ASSERT_EQ(second.code, 0) << second.output;

    EXPECT_EQ(CentreOf(scratch / "first.png"), Shown::AgeGate);
    EXPECT_EQ(CentreOf(scratch / "second.png"), Shown::ScanOverlay);
    std::vector<std::string> names;
    for (const Event& e : Events()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Initial Startup", "Start up", "Start up"}));
    const std::vector<Event> startUps = Events("Start up");
    ASSERT_EQ(startUps.size(), 2u);
    EXPECT_EQ(startUps[0].distinctId, startUps[1].distinctId);
}

using FirstFrameStamp = E2eTest;

// With $KORVEL_FIRST_FRAME_AT set, a run writes when the renderer finished its first frame, in
// nanoseconds of the monotonic clock its parent started it on: after the start, before the exit.
TEST_F(FirstFrameStamp, FallsBetweenTheStartAndTheExit) {
    const fs::path config = WriteScratch("deployment.json", DeploymentJson(NoServices()));
    const fs::path stamp = scratch / "first_frame";
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    ::setenv("KORVEL_FIRST_FRAME_AT", stamp.c_str(), 1);
    const long long started = now();
    const RunResult run =
        RunKorvel({"run", "--scene", AppScene().string(), "--backend", "headless", "--frames", "3",
                   "--data-dir", dataDir.string(), "--config", config.string()});
    const long long ended = now();
    ::unsetenv("KORVEL_FIRST_FRAME_AT");
    if (run.code == 1 && run.output.find("cannot render headless") != std::string::npos)
        KORVEL_NO_GPU(run.output);
    ASSERT_EQ(run.code, 0) << run.output;
    long long at = 0;
    std::ifstream in(stamp);
    ASSERT_TRUE(in >> at) << "no time in " << stamp;
    EXPECT_GT(at, started);
    EXPECT_LT(at, ended);
}

struct PushCase {
    const char* name;
    bool ageCheckStored;      // the scan overlay on top (else the age gate)
    size_t pushNotification;  // "Push Notification" events: the overlay took the message
};
inline void PrintTo(const PushCase& c, std::ostream* os) {
    *os << c.name;
}

class PushRun : public E2eTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushRun, MessageSentToTheRunningAppReachesIt) {
    const PushCase& k = GetParam();
    if (k.ageCheckStored) StoreAgeCheck();
    const fs::path config = WriteScratch("deployment.json", DeploymentJson(NoServices()));
    BackgroundKorvel app({"run", "--scene", AppScene().string(), "--backend", "null", "--seconds",
                          kLongRun, "--data-dir", dataDir.string(), "--config", config.string()},
                         scratch / "run.out");
    ASSERT_TRUE(app.started());
    // The endpoint is up once it has written its port (it takes a free one: push.port is 0).
    ASSERT_TRUE(WaitFor([&] {
        return app.Output().find("Push endpoint listening on 127.0.0.1:") != std::string::npos ||
               !app.Running();
    }));
    ASSERT_TRUE(app.Running()) << app.Output();
    ASSERT_TRUE(fs::exists(dataDir / "push_port"));

    const RunResult send = RunKorvel({"push", "send", "--data-dir", dataDir.string(), "--id",
                                      "e2e-42", "--title", "Cellar news", "--data", "show-menu=1"});
    ASSERT_EQ(send.code, 0) << send.output;
    EXPECT_NE(send.output.find("delivered"), std::string::npos);

    const auto received = [&] {
        size_t analytics = 0, taken = 0;
        for (const Event& e : Events()) {
            if (e.name == "analytics" && e.properties &&
                *e.properties == std::map<std::string, std::string>{{"received", "e2e-42"}})
                ++analytics;
            if (e.name == "Push Notification") ++taken;
        }
        return analytics == 1 && taken == k.pushNotification;
    };
    EXPECT_TRUE(WaitFor(received)) << app.Output();
    EXPECT_EQ(app.Stop(), 0) << app.Output();
    EXPECT_TRUE(received());
    for (const Event& e : Events("Push Notification")) EXPECT_FALSE(e.properties.has_value());
    const std::string log = app.Output();
    EXPECT_NE(
        log.find("Latest Push Notification: id: e2e-42\ntitle: Cellar news\nbody: \nshow-menu: 1"),
        std::string::npos)
        << log;
    // The endpoint's secret stays in its owner-only file, out of the log.
    std::string secret = ReadText(dataDir / "push_token");
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
    ASSERT_FALSE(secret.empty());
    EXPECT_EQ(log.find(secret), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(OnTop, PushRun,
                         ::testing::Values(PushCase{"ScanOverlay", true, 1},
                                           PushCase{"AgeGateMessageWaits", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CaCase {
    const char* name;
    bool passCaFile;
    bool reachesGeo;  // the look-up got past the IP echo to the geolocation service
};
inline void PrintTo(const CaCase& c, std::ostream* os) {
    *os << c.name;
}

class ServicesRun : public E2eTest, public ::testing::WithParamInterface<CaCase> {};

// The age gate's country look-up goes to the deployment's services, verified against --ca-file.
TEST_P(ServicesRun, AgeGateLookUpUsesTheDeploymentAndCaFile) {
    const CaCase& k = GetParam();
    korvel::testing::HttpsServer server;
    server.SetEchoIp("203.0.113.7");
    server.SetGeoBody(R"({"countryCode":"DE"})");
    const fs::path config = WriteScratch("deployment.json", DeploymentJson(server.BaseUrl()));
    std::vector<std::string> args{
        "run",    "--scene",    AppScene().string(), "--backend", "null",         "--seconds",
        kLongRun, "--data-dir", dataDir.string(),    "--config",  config.string()};
    if (k.passCaFile) {
        args.push_back("--ca-file");
        args.push_back(korvel::testing::Pki().caCert.string());
    }
    BackgroundKorvel app(args, scratch / "run.out");
    ASSERT_TRUE(app.started());
    if (k.reachesGeo) {
        EXPECT_TRUE(server.WaitForRequests("/v2/free/203.0.113.7", 1, 30s)) << app.Output();
    } else {
        EXPECT_TRUE(WaitFor([&] {
            return app.Output().find("GetGeoIp ERROR(ip):") != std::string::npos;
        })) << app.Output();
    }
    EXPECT_EQ(app.Stop(), 0) << app.Output();
    EXPECT_EQ(server.RequestsTo("/v2/free/203.0.113.7").size(), k.reachesGeo ? 1u : 0u);
    if (k.reachesGeo) {
        EXPECT_EQ(app.Output().find("GetGeoIp ERROR"), std::string::npos) << app.Output();
    }
}

INSTANTIATE_TEST_SUITE_P(CaFile, ServicesRun,
                         ::testing::Values(CaCase{"Given", true, true},
                                           CaCase{"SystemStoreOnly", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::e2e
