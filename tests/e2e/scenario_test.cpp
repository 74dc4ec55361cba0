// `korvel scenario` on the app test scene: scripted runs that pass, one that fails at its line and
// frame, and files refused before they run; the output folder's timeline, events and contact
// sheet; a relaunch in the same data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "engine/gfx/image.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/process.h"
#include "tests/support/gpu.h"
#include "tests/support/https_server/https_server.h"

namespace korvel::e2e {
namespace {

namespace fs = std::filesystem;

fs::path ScenarioFile(const std::string& name) {
    return fs::path(KORVEL_SOURCE_DIR) / "tests" / "e2e" / "scenarios" / (name + ".scenario");
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ScenarioTest : public E2eTest {
  protected:
    RunResult Play(const std::string& name, std::vector<std::string> extra = {},
                   const std::string& deployment = DeploymentJson("https://127.0.0.1:9")) {
        const fs::path config = WriteScratch("deployment.json", deployment);
        std::vector<std::string> args{"scenario",   ScenarioFile(name).string(),
                                      "--out",      (scratch / "out").string(),
                                      "--data-dir", dataDir.string(),
                                      "--config",   config.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunKorvel(args, std::chrono::seconds(120));
    }
    static bool NoGpu(const RunResult& run) {
        return run.code == 1 && run.output.find("cannot render headless") != std::string::npos;
    }
};

struct PlayCase {
    const char* name;
    const char* scenario;
    bool ageCheckStored;
    bool denyCamera;
    int code;
    const char* output;  // a fragment the output holds
};
inline void PrintTo(const PlayCase& c, std::ostream* os) {
    *os << c.name;
}

class ScenarioPlay : public ScenarioTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(ScenarioPlay, ExitCodeAndMessage) {
    const PlayCase& k = GetParam();
    if (k.ageCheckStored) StoreAgeCheck();
    std::vector<std::string> extra;
    if (k.denyCamera) extra.push_back("--deny-camera");
    const RunResult run = Play(k.scenario, extra);
    if (NoGpu(run)) KORVEL_NO_GPU(run.output);
    EXPECT_EQ(run.code, k.code) << run.output;
    EXPECT_NE(run.output.find(k.output), std::string::npos) << run.output;
    // A refused file runs nothing: no output folder is made.
    if (k.code == 2) {
        EXPECT_FALSE(fs::exists(scratch / "out" / "timeline.tsv"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ScenarioPlay,
    ::testing::Values(
        PlayCase{"FirstStart", "first_start", false, false, 0, "first_start.scenario passed"},
        PlayCase{"PushMessagesWithEachKey", "push_keys", true, false, 0,
                 "push_keys.scenario passed"},
        PlayCase{"NoCameraDialog", "no_camera", true, true, 0, "no_camera.scenario passed"},
        PlayCase{"FailsAtItsLineAndFrame", "fails", false, false, 1,
                 "fails.scenario:5: wait page ScanOverlay within 1: failed at frame 103 (1.72 s): "
                 "not within 1.0 s: the page on top is AgeGatePage"},
        PlayCase{"UnknownStep", "refused_step", false, false, 2,
                 "refused_step.scenario:3: unknown step \"jump\""},
        PlayCase{"UnknownObjectPath", "refused_path", false, false, 2,
                 "refused_path.scenario:3: no object \"/UICanvas/AgeGatePage/NoSuchButton\""},
        PlayCase{"LinkOnAnObjectWithoutLinks", "refused_link", false, false, 2,
                 "refused_link.scenario:3: \"/UICanvas/AgeGatePage\" has no rich-text link "
                 "button"},
        PlayCase{"UnknownCondition", "refused_condition", false, false, 2,
                 "refused_condition.scenario:4: unknown condition \"weather\""},
        PlayCase{"UnknownPage", "refused_page", false, false, 2,
                 "refused_page.scenario:2: no page or popup \"NoSuchPage\""},
        PlayCase{"MalformedScreenSize", "refused_size", false, false, 2,
                 "refused_size.scenario:2: size: expected WIDTHxHEIGHT (16..8192 each), got "
                 "\"1280x\""}),
    [](const auto& info) { return std::string(info.param.name); });

// The output folder: the timeline has the steps, pages and events in frame order, the events
// file the run's analytics events, and the contact sheet shows the one screenshot step.
TEST_F(ScenarioTest, OutputFolderHoldsTimelineEventsAndContactSheet) {
    const RunResult run = Play("first_start");
    if (NoGpu(run)) KORVEL_NO_GPU(run.output);
    ASSERT_EQ(run.code, 0) << run.output;
    const std::string timeline = ReadText(scratch / "out" / "timeline.tsv");
    EXPECT_EQ(timeline.rfind("frame\ttime\tevent\n", 0), 0u) << timeline;
    const auto gate = timeline.find("\tpage AgeGatePage\n");
    const auto shot = timeline.find("\tstep 6: screenshot age-gate\n");
    ASSERT_NE(gate, std::string::npos) << timeline;
    ASSERT_NE(shot, std::string::npos) << timeline;
    EXPECT_LT(gate, shot);
    EXPECT_NE(timeline.find("\tevent Initial Startup\n"), std::string::npos) << timeline;
    const std::string events = ReadText(scratch / "out" / "events.jsonl");
    EXPECT_NE(events.find("\"event\":\"Initial Startup\""), std::string::npos) << events;
    EXPECT_NE(events.find("\"event\":\"Start up\""), std::string::npos) << events;

    ASSERT_TRUE(fs::exists(scratch / "out" / "steps" / "01-age-gate.png"));
    engine::Image sheet;
    std::string error;
    ASSERT_TRUE(
        engine::LoadImageFile((scratch / "out" / "contact-sheet.png").string(), sheet, error))
        << error;
    // One step at a quarter of 720 x 1280, on the Cellar background, the age gate's red inside.
    EXPECT_GE(sheet.width, 180 + 32);
    EXPECT_GE(sheet.height, 320 + 44);
    const std::uint8_t* corner = sheet.At(2, 2);
    EXPECT_EQ((std::array<int, 3>{corner[0], corner[1], corner[2]}),
              (std::array<int, 3>{0x1E, 0x14, 0x16}));
    const std::uint8_t* inside = sheet.At(16 + 90, sheet.height - 44 - 16 - 160);
    EXPECT_GT(inside[0], 200);
    EXPECT_LT(inside[1], 60);
}

// Two starts in one data folder: the second, with the flag stored, opens the scan overlay and
// counts only its own events ("Initial Startup" belongs to the first run).
TEST_F(ScenarioTest, RelaunchWithTheStoredFlag) {
    const RunResult first = Play("first_start");
    if (NoGpu(first)) KORVEL_NO_GPU(first.output);
    ASSERT_EQ(first.code, 0) << first.output;
    StoreAgeCheck();
    const RunResult second = Play("relaunch");
    EXPECT_EQ(second.code, 0) << second.output;
}

// Flows on the shipped scene, each a pair of starts in one data folder where a relaunch matters.
struct ShippedCase {
    const char* name;
    const char* scenario;
    bool ageCheckStored;
    const char* relaunch;  // played next in the same data folder, or null
};
inline void PrintTo(const ShippedCase& c, std::ostream* os) {
    *os << c.name;
}

class ShippedFlow : public ScenarioTest, public ::testing::WithParamInterface<ShippedCase> {};

TEST_P(ShippedFlow, Passes) {
    const ShippedCase& k = GetParam();
    if (!fs::exists(fs::path(KORVEL_SOURCE_DIR) / "content" / "scenes" / "korvel.json"))
        GTEST_SKIP() << "the shipped scene content/scenes/korvel.json is not in this tree";
    if (k.ageCheckStored) StoreAgeCheck();
    const std::string file = std::string("shipped/") + k.scenario;
    const RunResult run = Play(file, {"--log-level", "warning", "--fixed-dt", "0.0333333333"});
    if (NoGpu(run)) KORVEL_NO_GPU(run.output);
    ASSERT_EQ(run.code, 0) << run.output;
    if (!k.relaunch) return;
    const RunResult again = Play(std::string("shipped/") + k.relaunch,
                                 {"--log-level", "warning", "--fixed-dt", "0.0333333333"});
    EXPECT_EQ(again.code, 0) << again.output;
}

INSTANTIATE_TEST_SUITE_P(
    Flows, ShippedFlow,
    ::testing::Values(ShippedCase{"AgeGatePassThenRelaunch", "age_gate_pass", false,
                                  "relaunch_after_pass"},
                      ShippedCase{"AgeGateFailKeepsSorryThenRelaunch", "age_gate_fail", false,
                                  "relaunch_after_fail"},
                      ShippedCase{"MenuLinksRecorded", "menu_links", true, nullptr},
                      ShippedCase{"CameraSourceEndsMidRun", "camera_fails", true, nullptr},
                      ShippedCase{"LabelLostTakesTheMapAway", "label_lost", true, nullptr},
                      ShippedCase{"PopupsCloseWithTheirButtons", "close_buttons", true, nullptr},
                      ShippedCase{"PlaceControlsShowUndimmed", "place_controls", true, nullptr},
                      ShippedCase{"LandscapePagesShowWhole", "wide_layout", false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The sweepstakes form on the shipped scene against the loopback server, opened from the menu and
// filled in as a person does (shipped/sweepstakes.scenario checks what the page shows: the marked
// field, then the thanks). The server gets the one valid entry, its six fields in order; the page
// thanks the person whatever the server answers, and only a post that cannot be sent logs an error.
struct FormCase {
    const char* name;
    int status;        // what the server answers the post (0: its normal 200)
    bool unreachable;  // the form address is a port nothing listens on
};
inline void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

class SweepstakesForm : public ScenarioTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(SweepstakesForm, PostsTheEntryAndThanks) {
    const FormCase& k = GetParam();
    if (!fs::exists(fs::path(KORVEL_SOURCE_DIR) / "content" / "scenes" / "korvel.json"))
        GTEST_SKIP() << "the shipped scene content/scenes/korvel.json is not in this tree";
    korvel::testing::HttpsServer server;
    server.SetEchoIp("203.0.113.7");
    server.SetGeoBody(R"({"countryCode":"US"})");
    auto deployment = nlohmann::json::parse(DeploymentJson(server.BaseUrl()));
    if (k.unreachable)
        deployment["services"]["formCollection"] =
            "https://127.0.0.1:" + std::to_string(korvel::testing::UnusedPort()) + "/form";
    if (k.status) server.SetForcedStatus(k.status);
    StoreAgeCheck();
    const RunResult run = Play("shipped/sweepstakes",
                               {"--log-level", "warning", "--fixed-dt", "0.0333333333", "--ca-file",
                                korvel::testing::Pki().caCert.string()},
                               deployment.dump());
    if (NoGpu(run)) KORVEL_NO_GPU(run.output);
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_NE(ReadText(dataDir / "prefs.json").find("\"formCompleted\""), std::string::npos);

    // Error lines other than the age gate's country look-up's (which a forced status also meets).
    std::vector<std::string> errors;
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("[error]") != std::string::npos && line.find("GetGeoIp") == std::string::npos)
            errors.push_back(line);
    if (k.unreachable) {
        EXPECT_TRUE(server.RequestsTo("/form").empty());
        ASSERT_EQ(errors.size(), 1u) << run.output;
        EXPECT_NE(errors[0].find("127.0.0.1"), std::string::npos) << errors[0];
        return;
    }
    EXPECT_TRUE(errors.empty()) << run.output;
    ASSERT_TRUE(server.WaitForRequests("/form", 1, std::chrono::seconds(10))) << run.output;
    const auto posts = server.RequestsTo("/form");
    ASSERT_EQ(posts.size(), 1u) << "the press with the e-mail missing sent nothing";
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].Header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(posts[0].body,
              "email=ana.oneil%40example.com&name=Ana-Maria%20O%27Neil&phone=5550102030&age=30&"
              "gender=Female&promotions=Y");
}

INSTANTIATE_TEST_SUITE_P(Server, SweepstakesForm,
                         ::testing::Values(FormCase{"Accepts", 0, false},
                                           FormCase{"AnswersAnError", 500, false},
                                           FormCase{"Unreachable", 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The whole tour on the road test scene (its input script taken out: the scenario taps), the held
// bottle in front of the camera, at 30 frames per second: every step passes, each screenshot step
// is on the contact sheet, the video holds the run.
TEST_F(ScenarioTest, TourOnTheRoadScene) {
#if defined(__SANITIZE_ADDRESS__)
    // Two minutes of frames rendered in software take several times that under the sanitizers; the
    // road test plays the same experience there, and this tour runs in every other build.
    GTEST_SKIP() << "too slow under the address sanitizer";
#endif
    StoreAgeCheck();
    const fs::path content = scratch / "content";
    fs::create_directories(content / "audio");
    fs::create_symlink(fs::path(KORVEL_SOURCE_DIR) / "content" / "shaders", content / "shaders");
    fs::create_symlink(fs::path(KORVEL_SOURCE_DIR) / "tests" / "e2e" / "content" / "anim",
                       content / "anim");
    fs::create_symlink(fs::path(KORVEL_BINARY_DIR) / "media" / "test" / "tone.wav",
                       content / "audio" / "tone.wav");
    auto scene = nlohmann::json::parse(ReadText(SceneFolder() / "road.json"));
    auto& objects = scene["objects"];
    for (auto it = objects.begin(); it != objects.end();)
        it = (*it)["name"] == "Script" ? objects.erase(it) : it + 1;
    const fs::path scenePath = WriteScratch("road_tour.json", scene.dump());
    ::setenv("KORVEL_CONTENT_DIR", content.c_str(), 1);
    ::setenv("KORVEL_MEDIA_DIR", (fs::path(KORVEL_BINARY_DIR) / "media" / "test").c_str(), 1);
    const RunResult run = Play("road_tour", {"--scene", scenePath.string(), "--fixed-dt",
                                             "0.0333333333", "--video", "--log-level", "warning"});
    ::unsetenv("KORVEL_CONTENT_DIR");
    ::unsetenv("KORVEL_MEDIA_DIR");
    if (NoGpu(run)) KORVEL_NO_GPU(run.output);
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("road_tour.scenario passed"), std::string::npos) << run.output;

    std::vector<std::string> shots;
    for (const auto& entry : fs::directory_iterator(scratch / "out" / "steps"))
        shots.push_back(entry.path().filename().string());
    std::sort(shots.begin(), shots.end());
    EXPECT_EQ(shots, (std::vector<std::string>{
                         "01-scan.png", "02-small-label.png", "03-full-label.png", "04-intro.png",
                         "05-map.png", "06-golden-gate.png", "07-rocky-mountains.png",
                         "08-sunflower-farm.png", "09-chesapeake-bay.png", "10-end-page.png"}));
    engine::Image sheet;
    std::string error;
    ASSERT_TRUE(
        engine::LoadImageFile((scratch / "out" / "contact-sheet.png").string(), sheet, error))
        << error;
    EXPECT_EQ(sheet.width, 16 + 6 * (180 + 16));  // six steps a row, a quarter of 720 wide
    EXPECT_GT(fs::file_size(scratch / "out" / "run.mp4"), 100000u);
    // The timeline names each place's event in the order of the taps.
    const std::string timeline = ReadText(scratch / "out" / "timeline.tsv");
    std::size_t at = 0;
    for (const char* fragment :
         {"event Wine Tracked Type=Merlot", "tap /UICanvas/MapCanvas/First",
          "Scene Watched Scene=Golden Gate Bridge", "Scene Watched Scene=Rocky Mountain",
          "Scene Watched Scene=Vandrel Sunflower Farm", "Scene Watched Scene=Chesapeake Bay",
          "page EndPage", "scenario done"}) {
        at = timeline.find(fragment, at);
        ASSERT_NE(at, std::string::npos) << fragment << "\n" << timeline;
    }
}

// The shipped tour itself, on the shipped scene, at ten frames per second so that its seventy
// seconds of app time fit a test run: every step and expectation of the file holds, and the four
// places and the end page come in the order of the taps.
TEST_F(ScenarioTest, ShippedTourPlaysEveryPlaceToTheEndPage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "too slow under the address sanitizer (the road test plays the experience)";
#endif
    const fs::path config = WriteScratch("deployment.json", DeploymentJson("https://127.0.0.1:9"));
    const fs::path tour = fs::path(KORVEL_SOURCE_DIR) / "content" / "scenarios" / "tour.scenario";
    const RunResult run = RunKorvel({"scenario", tour.string(), "--out", (scratch / "out").string(),
                                     "--data-dir", dataDir.string(), "--config", config.string(),
                                     "--fixed-dt", "0.1", "--log-level", "warning"},
                                    std::chrono::seconds(600));
    if (NoGpu(run)) KORVEL_NO_GPU(run.output);
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("tour.scenario passed"), std::string::npos) << run.output;
    const std::string timeline = ReadText(scratch / "out" / "timeline.tsv");
    std::size_t at = 0;
    for (const char* fragment :
         {"page AgeGatePage", "event Age Verification", "event Wine Tracked",
          "Scene Watched Scene=Golden Gate Bridge", "Scene Watched Scene=Rocky Mountain",
          "Scene Watched Scene=Vandrel Sunflower Farm", "Scene Watched Scene=Chesapeake Bay",
          "page EndPage", "scenario done"}) {
        at = timeline.find(fragment, at);
        ASSERT_NE(at, std::string::npos) << fragment << "\n" << timeline;
    }
    EXPECT_TRUE(fs::exists(scratch / "out" / "steps" / "16-end-page.png"));
}

}  // namespace
}  // namespace korvel::e2e
