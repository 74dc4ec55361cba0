// Start-up: the first page from the stored age flag (through a scene file, with App placed after
// the page manager so only the execution order puts App first), the stored flags, the build
// version, push set-up on creation, and the social SDK start with its time freeze.
#include "korvel/app/app.h"

#include <gtest/gtest.h>

#include <ostream>

#include "engine/core/time.h"
#include "engine/io/prefs.h"
#include "engine/scene/scene_loader.h"
#include "korvel/app/page_manager.h"
#include "korvel/app/social_sdk_init.h"
#include "korvel/services/push_notification.h"
#include "korvel/tween/animo.h"
#include "platform/social/social_sdk.h"
#include "platform/social/social_sdk_testing.h"
#include "tests/korvel/app/korvel_fixture.h"

namespace korvel::test {
namespace {

using Vemora::App;

// Builds the start-up scene, or adds single components by hand, and checks what the app has done
// after a counted number of frames. KorvelTest gives each test a fresh data folder and World, so a
// flag stored in one test can't reach the next. What start-up reads has to be in Prefs before
// LoadText, because loading the scene creates App. The scene names MenuPage as its first page,
// which no row of StartUpTest expects, so a pass shows that start-up replaced the setting.
constexpr const char* kScene = R"({
  "objects": [
    {"name": "UICanvas", "children": [
      {"name": "AgeGatePage", "components": [{"type": "GroupOpacity"}, {"type": "Page"}]},
      {"name": "ScanOverlay", "components": [{"type": "GroupOpacity"}, {"type": "Page"}]},
      {"name": "MenuPage", "components": [{"type": "GroupOpacity"}, {"type": "Page", "isPopup": true}]}
    ]},
    {"name": "Managers", "components": [
      {"type": "PageManager", "canvases": ["/UICanvas"], "firstPage": "MenuPage"}
    ]},
    {"name": "Main", "components": [{"type": "App", "buildVersion": 42}, {"type": "SocialSdkInit"}]}
  ]})";

struct StartCase {
    const char* name;
    int stored;  // 0: no key, 1: the integer 1, 2: a text value
    const char* firstPage;
    // Expected number of "Initial Startup" events: 1 when no key is stored, otherwise 0.
    size_t initialStartups;
};
// Test names show the row name.
inline void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class StartUpTest : public KorvelTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUpTest, FirstPageFollowsTheStoredAgeFlag) {
    const StartCase& k = GetParam();
    // A row with stored 0 passes both lines untouched, which leaves the key absent as on a first
    // run.
    if (k.stored == 1) engine::Prefs::SetInt(App::kAgeCheckKey, 1);
    if (k.stored == 2) engine::Prefs::SetString(App::kAgeCheckKey, "yes");
    ASSERT_TRUE(engine::SceneLoader::LoadText(*world, kScene, "startup.json"));

    // After one frame the page is already active but has barely begun to fade in, hence the bound
    // of 0.02 on its alpha. The 29 frames further down bring the total to 30, or 0.5 s, by which
    // time the fade must have landed on exactly 1.
    Frames(1);
    Page* first = PageManager::GetPage(k.firstPage);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PageManager::Instance()->firstPage, k.firstPage);
    EXPECT_TRUE(first->sceneObject().activeSelf());
    EXPECT_LT(first->alpha(), 0.02f);
    Frames(29);
    EXPECT_EQ(PageManager::CurrentPage(), first);
    EXPECT_EQ(first->alpha(), 1.0f);
    EXPECT_EQ(PageManager::CurrentPopup(), nullptr);
    for (Page* page : PageManager::pageList()) {
        if (page != first) {
            EXPECT_FALSE(page->sceneObject().activeSelf()) << page->name();
        }
    }

    // The event must carry no property set at all, which is not the same as an empty one.
    EXPECT_EQ(Events("Initial Startup").size(), k.initialStartups);
    for (const auto& e : Events("Initial Startup")) EXPECT_FALSE(e.properties.has_value());
}

// The last row stores text where the setter would store the integer 1. Both lead to ScanOverlay,
// so the presence of the key decides and not its value or type.
INSTANTIATE_TEST_SUITE_P(Flags, StartUpTest,
                         ::testing::Values(StartCase{"NoAgeCheck", 0, "AgeGatePage", 1},
                                           StartCase{"AgeCheckOne", 1, "ScanOverlay", 0},
                                           StartCase{"AgeCheckAnyValue", 2, "ScanOverlay", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppOrder, AppStartsBeforeThePageManager) {
    // The lower order runs first. App has to come first because it replaces the manager's
    // firstPage, which would be too late once the manager had opened a page.
    EXPECT_LT(App::StaticType().executionOrder(), PageManager::StaticType().executionOrder());
}

struct FlagCase {
    const char* name;
    // Spelled out here instead of taken from App, so that a renamed key fails the test: flags
    // already stored under the old name would no longer be found.
    const char* key;
    bool (*get)();
    void (*set)(bool);
};
// Test names show the row name.
inline void PrintTo(const FlagCase& c, std::ostream* os) {
    *os << c.name;
}

class StoredFlagTest : public KorvelTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(StoredFlagTest, PresenceOfTheKeyIsTheFlag) {
    const FlagCase& k = GetParam();
    k.set(false);  // absent: nothing changes
    EXPECT_FALSE(k.get());
    EXPECT_FALSE(engine::Prefs::HasKey(k.key));
    // Setting the flag twice must leave the same state as setting it once: the stored value stays
    // 1 and doesn't count up.
    k.set(true);
    k.set(true);
    EXPECT_TRUE(k.get());
    // The default of -1 tells a missing key apart from a stored number.
    EXPECT_EQ(engine::Prefs::GetInt(k.key, -1), 1);
    engine::Prefs::Reload();  // written to disk
    EXPECT_TRUE(k.get());
    // Clearing has to remove the key. Storing 0 would leave it present, and presence is what
    // counts as set.
    k.set(false);
    EXPECT_FALSE(k.get());
    EXPECT_FALSE(engine::Prefs::HasKey(k.key));
}

INSTANTIATE_TEST_SUITE_P(Flags, StoredFlagTest,
                         ::testing::Values(FlagCase{"AgeCheck", "ageCheck", &App::AgeCheck,
                                                    &App::SetAgeCheck},
                                           FlagCase{"FormCompleted", "formCompleted",
                                                    &App::FormCompleted, &App::SetFormCompleted}),
                         [](const auto& info) { return std::string(info.param.name); });

using AppTest = KorvelTest;

TEST_F(AppTest, BuildVersionIsZeroWithoutAnAppAndTheSettingWithOne) {
    EXPECT_EQ(App::Instance(), nullptr);
    EXPECT_EQ(App::BuildVersion(), 0);
    ASSERT_TRUE(engine::SceneLoader::LoadText(*world, kScene, "startup.json"));
    // No frame has run yet: the instance and its build version are there as soon as LoadText
    // returns.
    ASSERT_NE(App::Instance(), nullptr);
    EXPECT_EQ(App::BuildVersion(), 42);
}

TEST_F(AppTest, CreationStartsPushSetUp) {
    // The capture has to be open before the scene loads, or messages logged during creation would
    // be missed.
    engine::ScopedLogCapture log;
    ASSERT_TRUE(engine::SceneLoader::LoadText(*world, kScene, "startup.json"));
    // Push set-up is still in progress when LoadText returns, and no frames are run here, so the
    // test waits for the client before it reads the status and the log.
    platform::push::Client::WaitIdle();
    EXPECT_EQ(PushNotifications::dependencyStatus(), platform::push::DependencyStatus::Available);
    EXPECT_TRUE(log.Contains("Push messaging initialized"));
    EXPECT_TRUE(log.Contains("RequestPermissionAsync completed"));
}

TEST_F(AppTest, SocialSdkStartsAndIsActivatedWhenReady) {
    ASSERT_TRUE(engine::SceneLoader::LoadText(*world, kScene, "startup.json"));
    EXPECT_FALSE(platform::social::IsInitialized());
    // The SDK finishes its start from the frame loop, so it is not yet initialised right after
    // loading and needs these frames.
    Frames(2);
    EXPECT_TRUE(platform::social::IsInitialized());
    EXPECT_EQ(platform::social::ActivationCount(), 1);

    // Already initialised: a new component only signals activation.
    engine::SceneObject* again = Make("Again", nullptr, false);
    // The object is still inactive here, so the component does its work at SetActive(true). The
    // count goes from 1 to 2 there, without a frame.
    again->AddComponent<SocialSdkInit>();
    again->SetActive(true);
    EXPECT_EQ(platform::social::ActivationCount(), 2);
}

TEST_F(AppTest, FailedSocialSdkStartIsLogged) {
    // Applies to the next start, so it has to be set before the component is added.
    platform::social::SetFailNextInit(true);
    engine::ScopedLogCapture log;
    Make("Social")->AddComponent<SocialSdkInit>();
    Frames(2);
    EXPECT_FALSE(platform::social::IsInitialized());
    EXPECT_EQ(platform::social::ActivationCount(), 0);
    EXPECT_EQ(log.Count(engine::LogType::Error, SocialSdkInit::kInitFailedMessage), 1u);
}

TEST_F(AppTest, SocialSdkCoveringTheAppFreezesTweensUntilItShowsAgain) {
    Make("Social")->AddComponent<SocialSdkInit>();
    Frames(2);
    std::vector<float> values;
    // 0.5 s is 30 frames. After the first 6 the tween is about a fifth of the way, so it is
    // clearly under way when the overlay appears.
    engine::RoutineHandle h = Animo::Anim(
        0.0f, 1.0f, 0.5f, [&](float v) { values.push_back(v); }, Curve::linear);
    Frames(6);
    platform::social::SimulateOverlay(true);  // the SDK's own UI covers the app
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    const float held = values.back();
    // As many frames as the whole tween takes. With the time scale at 0 they add nothing, yet the
    // routine still runs: it is paused, not cancelled.
    Frames(30);
    EXPECT_EQ(values.back(), held);
    EXPECT_TRUE(h.running());
    platform::social::SimulateOverlay(false);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    // About 24 of the 30 frames are left after the pause, so 40 are enough for the tween to end on
    // 1.
    Frames(40);
    EXPECT_FALSE(h.running());
    EXPECT_EQ(values.back(), 1.0f);
}

}  // namespace
}  // namespace korvel::test
