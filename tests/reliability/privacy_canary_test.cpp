// Privacy canaries: the age gate, the sweepstakes form and push messages run with unique values
// (a birth date, e-mail, name, phone and push token). Afterwards none of them appears in any log
// line, in the log file, or in any file of the data folder except where it belongs (the push
// token in its own file). The form reaches the form service, which is where it belongs.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/io/atomic_file.h"
#include "engine/net/await.h"
#include "engine/net/web_request.h"
#include "engine/ui/event_system.h"
#include "engine/ui/group_opacity.h"
#include "engine/ui/text.h"
#include "korvel/agegate/age_gate_page.h"
#include "korvel/agegate/birth_date_testing.h"
#include "korvel/agegate/region_utils.h"
#include "korvel/app/page_manager.h"
#include "korvel/services/email_capture.h"
#include "korvel/services/push_notification.h"
#include "platform/deploy/deployment.h"
#include "platform/push/client.h"
#include "platform/textinput/keyboard.h"
#include "tests/korvel/app/korvel_fixture.h"
#include "tests/support/https_server/https_server.h"

namespace korvel::test {
namespace {

using namespace std::chrono_literals;
using platform::textinput::MobileTextInput;

// Unique values nothing else in a run contains.
constexpr const char* kEmail = "canary.q7x4@example.com";
constexpr const char* kName = "Zebulonia Qwertyfeld";
constexpr const char* kPhone = "5550173946";
// Kept as three strings because the age gate has three inputs. ExpectNoCanary joins them into
// whole dates; "27" and "11" alone are not searched for, since such short numbers turn up in
// unrelated text.
constexpr const char *kBirthDay = "27", *kBirthMonth = "11", *kBirthYear = "1961";
constexpr const char* kPushToken =
    "c4a7a21c0ffee5eed0ddba11deadbeefc4a7a21c0ffee5eed0ddba11deadbeef";

// Points the app's services at a local HTTPS server and records the log twice, in memory and in a
// file. The Run methods drive one feature each and leave their traces; the test searches those
// traces only after all three have run.
class PrivacyCanaries : public KorvelTest {
  protected:
    void SetUp() override {
        KorvelTest::SetUp();
        // Beside the data folder, not in it: a folder "run" gets "run.log" next to it. The walk
        // over dataDir therefore does not meet the log, which is checked by itself.
        logFile = dataDir.parent_path() / (dataDir.filename().string() + ".log");
        fileSink = engine::Log::AddSink(std::make_shared<engine::FileSink>(logFile.string()));
        engine::net::SetCaFile(korvel::testing::Pki().caCert.string());
        // Kept so that TearDown can put the deployment back after the addresses below are
        // replaced.
        saved = platform::deploy::Current();
        platform::deploy::Deployment d = saved;
        d.Set("services.formCollection", server.BaseUrl() + "/form");
        d.Set("services.ipEcho", server.BaseUrl());
        d.Set("services.geoIp", server.BaseUrl());
        platform::deploy::SetCurrent(d);
        // The poll hook reaches Worlds made after it.
        world.reset();
        engine::net::InstallFrameHook();
        // After the reset above, the old World is gone before this one is built; a plain
        // assignment would build the new one while the old one still lived.
        world = std::make_unique<engine::World>();
    }
    // Steps frames until `done` holds, or returns false after 10 s. Frames must go on during the
    // wait, because the hook installed in SetUp runs with them. The condition is tested first, so
    // one that already holds costs no frame.
    bool StepUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Frames(1);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    void TearDown() override {
        // The sink goes before its file is deleted, and the capture in `log` outlives both.
        engine::Log::Remove(fileSink);
        platform::deploy::SetCurrent(saved);
        engine::net::SetCaFile("");
        KorvelTest::TearDown();
        std::filesystem::remove(logFile);
    }

    void RunAgeGate() {
        // With today fixed at 15 June 2030, a birth date of 27 November 1961 gives 2030 - 1961 - 1
        // = 68 years, as the birthday is still to come. The result does not drift with the real
        // date.
        SetTodayForTesting(CalendarDate{2030, 6, 15});
        // A fixed country and a lookup that does nothing keep the region independent of the
        // machine and the network.
        RegionUtils::SetLocaleCountry([] { return "US"; });
        RegionUtils::SetLookUp([](auto) {});
        platform::textinput::OnScreenKeyboard::Reset();
        Make("EventSystem")->AddComponent<engine::EventSystem>();
        engine::SceneObject* canvas = Make("UICanvas");
        engine::SceneObject* pageObject = Make("AgeGatePage", canvas);
        pageObject->AddComponent<engine::GroupOpacity>();
        pageObject->AddComponent<AgeGatePage>();
        Make("Title", pageObject)->AddComponent<engine::Text>()->SetText("Are you <age>?");
        engine::SceneObject* input = Make("AgeInput", pageObject, false);
        input->AddComponent<engine::GroupOpacity>();
        auto* month = Make("Month", input)->AddComponent<MobileTextInput>();
        auto* day = Make("Day", input)->AddComponent<MobileTextInput>();
        auto* year = Make("Year", input)->AddComponent<MobileTextInput>();
        Make("Sorry", pageObject, false)->AddComponent<engine::GroupOpacity>();
        Make("Error", pageObject, false)->AddComponent<engine::GroupOpacity>();
        engine::SceneObject* overlay = Make("ScanOverlay", canvas);
        overlay->AddComponent<engine::GroupOpacity>();
        overlay->AddComponent<Page>();
        engine::SceneObject* walk = Make("WalkthroughPage", canvas);
        walk->AddComponent<engine::GroupOpacity>();
        walk->AddComponent<Page>()->isPopup = true;
        // Activated only once canvases and firstPage are set, so the manager starts with both in
        // place.
        engine::SceneObject* managerObject = Make("PageManager", nullptr, false);
        auto* manager = managerObject->AddComponent<PageManager>();
        manager->canvases = {canvas};
        manager->firstPage = "AgeGatePage";
        managerObject->SetActive(true);
        Frames(70);
        month->SetText(kBirthMonth);
        Frames(1);
        day->SetText(kBirthDay);
        Frames(1);
        year->SetText(kBirthYear);
        Frames(4 * 60);
        // Without this, a gate that never took the date would pass the search for it. A failed
        // ASSERT leaves only this helper, so the later steps still run, but the test is marked
        // failed.
        ASSERT_EQ(Events("Age Verification").size(), 1u) << "the birth date passed the gate";
    }

    void RunForm() {
        EmailCapture::PostData(kEmail, kName, kPhone, 68, "F", true);
        ASSERT_TRUE(StepUntil([&] { return server.RequestsTo("/form").size() == 1; }));
        // The server counts a request when it arrives; these frames give the app time to handle
        // the reply and log what it will.
        Frames(10);
        // And once more against a failing service: its error is logged.
        server.SetForcedStatus(500);
        EmailCapture::PostData(kEmail, kName, kPhone, 68, "F", false);
        // The server's count is cumulative, so the second post makes it 2.
        ASSERT_TRUE(StepUntil([&] { return server.RequestsTo("/form").size() == 2; }));
        Frames(10);
    }

    void RunPush() {
        platform::push::Client::Shutdown();
        // Written before the client is configured, so the token in play is the known canary.
        std::ofstream(dataDir / platform::push::kTokenFileName) << kPushToken << "\n";
        std::filesystem::permissions(
            dataDir / platform::push::kTokenFileName,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        platform::push::ClientConfig config;
        config.dataFolder = dataDir;
        // Port 0 lets the system pick a free port. Port() reads 0 until then, so the loop below
        // polls for up to 100 x 10 ms, one second.
        config.port = 0;
        platform::push::Client::Configure(config);
        PushNotifications::Initialize();
        for (int i = 0; i < 100 && platform::push::Client::Port() == 0; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_NE(platform::push::Client::Port(), 0);
        const std::string base =
            "https://127.0.0.1";  // unused: the endpoint is plain loopback HTTP
        (void)base;
        const std::string url =
            "http://127.0.0.1:" + std::to_string(platform::push::Client::Port()) +
            platform::push::kMessagePath;
        engine::net::Session session;
        // One request carries the stored token and one a token with "0" added, so the logging for
        // a match and a mismatch is covered. The altered token still contains the canary, so the
        // same search finds both.
        for (const std::string& token : {std::string(kPushToken), std::string(kPushToken) + "0"}) {
            engine::net::Request request = engine::net::Request::Post(
                url, R"({"id": "canary-1", "data": {"show-menu": "1"}})", "application/json");
            request.headers.emplace_back(platform::push::kTokenHeader, token);
            session.Perform(request);
        }
        // The client finishes first and the frames follow, so work it hands to the app can also
        // leave its log lines.
        platform::push::Client::WaitIdle();
        Frames(5);
    }

    // `tokenBelongs` exempts the push token alone; the other canaries are still forbidden in the
    // token's own file.
    void ExpectNoCanary(const std::string& where, const std::string& text,
                        bool tokenBelongs = false) {
        for (const char* canary : {kEmail, kName, kPhone, kPushToken}) {
            if (tokenBelongs && std::string(canary) == kPushToken) continue;
            EXPECT_EQ(text.find(canary), std::string::npos) << canary << " in " << where;
        }
        // The two spellings are "1961-11-27" and "11/27/1961".
        const std::string dates[] = {std::string(kBirthYear) + "-" + kBirthMonth + "-" + kBirthDay,
                                     std::string(kBirthMonth) + "/" + kBirthDay + "/" + kBirthYear};
        for (const auto& date : dates)
            EXPECT_EQ(text.find(date), std::string::npos) << date << " in " << where;
        // The year alone also catches dates written in other ways, as long as the year has four
        // digits.
        EXPECT_EQ(text.find(kBirthYear), std::string::npos) << "birth year in " << where;
    }

    korvel::testing::HttpsServer server;
    std::filesystem::path logFile;
    int fileSink = 0;
    platform::deploy::Deployment saved;
    // Captures from the fixture's construction, so lines logged during SetUp are searched too.
    engine::ScopedLogCapture log;
};

TEST_F(PrivacyCanaries, NoCanaryInLogsOrDataFiles) {
    RunAgeGate();
    RunForm();
    RunPush();
    // The form went where it belongs.
    const auto forms = server.RequestsTo("/form");
    ASSERT_EQ(forms.size(), 2u);
    // Form encoding turns "@" into "%40". Finding the address here proves the canary really was
    // sent, so its absence elsewhere means something.
    EXPECT_NE(forms[0].body.find("canary.q7x4%40example.com"), std::string::npos) << forms[0].body;

    for (const auto& m : log.sink().Messages())
        ExpectNoCanary("log line \"" + m.text + "\"", m.text + m.stackTrace);
    std::string text;
    ASSERT_TRUE(engine::ReadWholeFile(logFile, text));
    // An empty log would pass the search without proving anything.
    EXPECT_FALSE(text.empty());
    ExpectNoCanary("the log file", text);
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        ASSERT_TRUE(engine::ReadWholeFile(entry.path(), text));
        const bool tokenFile = entry.path().filename() == platform::push::kTokenFileName;
        ExpectNoCanary(entry.path().filename().string(), text, tokenFile);
    }
    // RunPush itself writes the token file, so at least one further file must have been searched.
    EXPECT_GT(files, 1);
    std::printf("[ canaries ] %zu log lines, the log file, %d data files: checked\n",
                log.sink().Messages().size(), files);
}

}  // namespace
}  // namespace korvel::test
