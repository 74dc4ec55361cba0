// The road of a scan, end to end: `korvel run` on a small complete experience scene
// (tests/e2e/scenes/road.json, its controllers and clips in tests/e2e/content/anim/road) with the
// synthetic bottle source showing merlot's small and full labels. The log (with the scene's
// StateProbe timeline) and the analytics queue show the steps in order: small label found, its
// full-label data set activated, full label found, "Wine Tracked", the experience parented and
// its intro with the movie, the map cards, a scripted tap per place with its lights, particles,
// pop-up and "Scene Watched", "Next" after 10 s, the end page after the fourth place, and the
// tear-down when the source ends and the label is lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/process.h"

namespace korvel::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A content folder for the run: the shaders, the scene's controllers and clips, and a tone.
fs::path MakeContent(const fs::path& scratch) {
    const fs::path content = scratch / "content";
    fs::create_directories(content / "audio");
    fs::create_symlink(fs::path(KORVEL_SOURCE_DIR) / "content" / "shaders", content / "shaders");
    fs::create_symlink(fs::path(KORVEL_SOURCE_DIR) / "tests" / "e2e" / "content" / "anim",
                       content / "anim");
    fs::create_symlink(fs::path(KORVEL_BINARY_DIR) / "media" / "test" / "tone.wav",
                       content / "audio" / "tone.wav");
    return content;
}

// Finds each fragment in turn, each after the previous one; the index of the first missing.
std::size_t InOrder(const std::string& text, const std::vector<std::string>& fragments,
                    std::size_t& at) {
    at = 0;
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        const std::size_t found = text.find(fragments[i], at);
        if (found == std::string::npos) return i;
        at = found + fragments[i].size();
    }
    return fragments.size();
}

using Road = E2eTest;

TEST_F(Road, ScanPlaysTheExperienceToTheEndPageAndLosingItTearsDown) {
    StoreAgeCheck();
    const fs::path content = MakeContent(scratch);
    ::setenv("KORVEL_CONTENT_DIR", content.c_str(), 1);
    ::setenv("KORVEL_MEDIA_DIR", (fs::path(KORVEL_BINARY_DIR) / "media" / "test").c_str(), 1);
    const fs::path config = WriteScratch("deployment.json", DeploymentJson("https://127.0.0.1:9"));
    const RunResult run = RunKorvel({"run", "--scene", (SceneFolder() / "road.json").string(),
                                     "--headless", "--fixed-dt", "0.0333333333", "--seconds", "64",
                                     "--data-dir", dataDir.string(), "--config", config.string()},
                                    std::chrono::minutes(5));
    ::unsetenv("KORVEL_CONTENT_DIR");
    ::unsetenv("KORVEL_MEDIA_DIR");
    if (run.code == 1 && run.output.find("cannot render headless") != std::string::npos)
        GTEST_SKIP() << run.output;
    ASSERT_EQ(run.code, 0) << run.output;

    const std::string& log = run.output;
    const std::string probe = "[probe] frame ";
    std::vector<std::string> road = {
        "Trackable merlot found",
        "Activating data set ",  // the merlot-full data set
        "merlot-full",
        "Trackable merlot-full found",
        "Parent to : Target_merlot-full",
        "/UICanvas/MapCanvas:GroupOpacity.interactable = true",  // ParentTo
        "/Lights/Main = true",                                   // the intro's lights
        "Intro movie playing: short.mp4",
        "/Experience:KorvelAnimHelper.seenIntro = true",
        "NorthernCalifornia_card/Open = true",  // the cards expand
    };
    struct Place {
        const char* scene;
        const char* lights;     // null: the main lights stay on from the intro
        const char* particles;  // null: the lake has no particle hook
    };
    const Place places[4] = {{"1", nullptr, "/Experience/GGB/Particles = true"},
                             {"2", "/Lights/Camp = true", "/Experience/Camp/Particles = true"},
                             {"3", "/Lights/Main = true", "/Experience/Sunflower/Particles = true"},
                             {"4", "/Lights/Lake = true", nullptr}};
    for (int i = 0; i < 4; ++i) {
        road.push_back("InputScript: tap");
        road.push_back(std::string("/Experience:KorvelAnimHelper.currentScene = ") +
                       places[i].scene);
        if (places[i].lights) road.push_back(places[i].lights);
        if (places[i].particles) road.push_back(places[i].particles);
        road.push_back("/UICanvas/Popups:PopupHelper.isVisible = true");
        road.push_back("/UICanvas/Popups:PopupHelper.timerCountDown = false");  // "Next" sent
        road.push_back("/Experience:KorvelAnimHelper.experiencesFinished = " +
                       std::to_string(i + 1));
    }
    road.push_back("/UICanvas/EndPage = true");
    road.push_back("Trackable merlot-full lost");
    road.push_back("/Experience:Transform.localPosition = (1000, 1000, 1000)");
    std::size_t at = 0;
    const std::size_t reached = InOrder(log, road, at);
    EXPECT_EQ(reached, road.size())
        << "missing, in order: \"" << (reached < road.size() ? road[reached] : "") << "\"\n"
        << log;

    // Analytics: the wine with its type, then one "Scene Watched" per scene in the road's order.
    std::vector<std::string> watched;
    bool wineFirst = false;
    for (const Event& e : Events()) {
        if (e.name == "Wine Tracked") {
            ASSERT_TRUE(e.properties.has_value());
            EXPECT_EQ(e.properties->at("Type"), "Merlot");
            wineFirst = wineFirst || watched.empty();
        }
        if (e.name == "Scene Watched") watched.push_back(e.properties->at("Scene"));
    }
    EXPECT_TRUE(wineFirst);
    EXPECT_EQ(watched, (std::vector<std::string>{"Intro", "Golden Gate Bridge",
                                                 "Rocky Mountain National Park",
                                                 "Vandrel Sunflower Farm", "Chesapeake Bay"}));
}

}  // namespace
}  // namespace korvel::e2e
