// AnalyticsHelper: events reach the platform client with exactly the given names, keys and values;
// identify before "Start up"; at most one "Scene Watched" per frame.
#include "korvel/services/analytics_helper.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/android/shell.h"
#include "tests/korvel/app/korvel_fixture.h"

namespace korvel::test {
namespace {

using platform::analytics::Properties;

// Sends analytics events through AnalyticsHelper and compares what arrived at the platform client,
// read back with the fixture's Events. The table-driven part covers the shapes an event can take,
// each row pairing a call with the event it must produce. The remaining tests run the helper as a
// component, where frames matter: the first frame sends the start event, and later ones reopen the
// once-per-frame limit on watched scenes.
struct EventCase {
    const char* name;
    void (*send)();
    const char* event;
    std::optional<Properties> properties;
};
// Test names show the row name.
inline void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

// Adds the table rows to the common fixture, so each row runs as a test of its own with its own
// recorded events.
class AnalyticsEventTest : public KorvelTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(AnalyticsEventTest, ReachesTheClientExactly) {
    const EventCase& k = GetParam();
    k.send();
    const auto events = Events();
    // Exactly one event per call; the assertion also guards the indexing below.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, k.event);
    // Compares the optional itself, so an event without properties (nullopt) differs from one with
    // an empty list, and the order of the pairs is compared as well.
    EXPECT_EQ(events[0].properties, k.properties);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AnalyticsEventTest,
    ::testing::Values(
        EventCase{"NoPropertiesAtAll", [] { AnalyticsHelper::LogEvent("App Shared"); },
                  "App Shared", std::nullopt},
        EventCase{"OneProperty",
                  [] { AnalyticsHelper::LogEvent("Wine Tracked", "Type", "Merlot"); },
                  "Wine Tracked", Properties{{"Type", "Merlot"}}},
        EventCase{"MissingValueIsEmptyText",
                  [] { AnalyticsHelper::LogEvent("Website Visted", "Site", std::nullopt); },
                  "Website Visted", Properties{{"Site", ""}}},
        EventCase{
            "TwoPropertiesInOrder",
            [] { AnalyticsHelper::LogEvent("Age Verification", "Age Check", "PAss", "Age", "34"); },
            "Age Verification", Properties{{"Age Check", "PAss"}, {"Age", "34"}}},
        EventCase{"TwoWithMissingSecond",
                  [] {
                      // A missing value keeps its key and is sent as empty text, so "Age" still
                      // appears in the event.
                      AnalyticsHelper::LogEvent("Age Verification", "Age Check", "Fail", "Age",
                                                std::nullopt);
                  },
                  "Age Verification", Properties{{"Age Check", "Fail"}, {"Age", ""}}},
        EventCase{"PageView", [] { AnalyticsHelper::LogPageView("MenuPage"); }, "Page Visits",
                  Properties{{"Page", "MenuPage"}}}),
    [](const auto& info) { return std::string(info.param.name); });

class AnalyticsHelperTest : public KorvelTest {
  protected:
    // The component does its start-up work in the first frame, so one frame is run before the
    // helper is handed back; the "Start up" event is already recorded by then.
    AnalyticsHelper* StartHelper() {
        auto* helper = Make("Analytics")->AddComponent<AnalyticsHelper>();
        Frames(1);
        return helper;
    }
};

TEST_F(AnalyticsHelperTest, StartIdentifiesTheDeviceThenSendsStartUp) {
    AnalyticsHelper* helper = StartHelper();
    EXPECT_EQ(AnalyticsHelper::instance(), helper);
    // Worked out from the same data folder the fixture uses, so it can be compared with the id the
    // event carries.
    const std::string device = platform::android::DeviceUniqueIdentifier(dataDir);
    ASSERT_FALSE(device.empty());
    const auto events = Events();
    // Identifying the device adds no event of its own; it shows only in the distinctId of "Start
    // up".
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Start up");
    EXPECT_EQ(events[0].properties, (Properties{{"Operating System", "Android"}}));
    EXPECT_EQ(events[0].distinctId, device);  // identified before the event was tracked
}

TEST_F(AnalyticsHelperTest, OneSceneWatchedPerFrameWithTheFirstName) {
    StartHelper();
    engine::ScopedLogCapture log;
    AnalyticsHelper::CallAnimationEvent("Intro");
    EXPECT_TRUE(AnalyticsHelper::animEventCalled());
    // Same frame as the first call, so this name is dropped: the flag set by "Intro" stays up
    // until a frame has run.
    AnalyticsHelper::CallAnimationEvent("Golden Gate Bridge");
    Frames(1);
    EXPECT_FALSE(AnalyticsHelper::animEventCalled());
    AnalyticsHelper::CallAnimationEvent("Intro");  // a later frame reports again
    Frames(1);

    const auto watched = Events("Scene Watched");
    // Three calls over two frames give two events. Both are "Intro", which shows that the second
    // name was not held back for the next frame.
    ASSERT_EQ(watched.size(), 2u);
    EXPECT_EQ(watched[0].properties, (Properties{{"Scene", "Intro"}}));
    EXPECT_EQ(watched[1].properties, (Properties{{"Scene", "Intro"}}));
    EXPECT_EQ(log.Count(engine::LogType::Info, AnalyticsHelper::kSceneWatchedLog), 2u);
}

// The static call has to cope with no helper in the scene: nothing is sent, and one warning tells
// why.
TEST_F(AnalyticsHelperTest, SceneWatchedWithoutTheComponentIsSkippedWithAWarning) {
    engine::ScopedLogCapture log;
    AnalyticsHelper::CallAnimationEvent("Intro");
    Frames(1);
    EXPECT_TRUE(Events("Scene Watched").empty());
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Scene Watched"), 1u);
}

}  // namespace
}  // namespace korvel::test
