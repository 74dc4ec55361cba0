// TrackableHandler: a found status shows every direct child of its object, any other hides them,
// each change logged with the target's name; each enable registers once more.
#include "korvel/tracking/trackable_handler.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "platform/ar/components/image_target.h"

namespace korvel {
namespace {

namespace ar = platform::ar;

// Reports statuses to an image target by hand and checks the active flags of the objects below it
// and the logged lines. Report calls the target's Apply, which reaches the registered handler
// before it returns, so these tests need neither a running AR engine nor a world step. The fixture
// adds no handler itself: each test does so when its log capture and starting state are ready.
class TrackableHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        object = world.CreateObject("Target_merlot");
        target = object->AddComponent<ar::ImageTargetBehaviour>();
        target->targetName = "merlot";
        first = world.CreateObject("Model", &object->transform());
        second = world.CreateObject("Hint", &object->transform());
        grandchild = world.CreateObject("Part", &first->transform());
        // Starts inactive, so a handler that went deeper than the direct children would switch it
        // on and be noticed.
        grandchild->SetActive(false);
    }
    void Report(ar::TargetStatus status) {
        ar::TargetResult r;
        r.status = status;
        target->Apply(&r, nullptr);
    }
    // Owns the objects the pointers below refer to. Each test gets a fresh fixture and so a fresh
    // world.
    engine::World world;
    engine::SceneObject *object = nullptr, *first = nullptr, *second = nullptr,
                        *grandchild = nullptr;
    ar::ImageTargetBehaviour* target = nullptr;
};

TEST_F(TrackableHandlerTest, FoundShowsTheDirectChildrenAnyOtherStatusHidesThem) {
    // Opened before the handler is added, because registering already logs a line.
    engine::ScopedLogCapture log;
    object->AddComponent<TrackableHandler>();
    // Registering tells the handler the current status (no pose) at once: hidden.
    EXPECT_FALSE(first->activeSelf());
    EXPECT_FALSE(second->activeSelf());
    EXPECT_EQ(log.Count(engine::LogType::Info, "merlot new tracking status: no pose"), 1u);
    struct Case {
        ar::TargetStatus status;
        const char* name;
        bool shown;
    };
    // The order makes the state flip: shown, hidden, shown, still shown, hidden. Limited thus has
    // something to hide, although it is a status with a pose.
    for (const Case& c : {Case{ar::TargetStatus::Detected, "detected", true},
                          Case{ar::TargetStatus::Limited, "limited", false},
                          Case{ar::TargetStatus::Tracked, "tracked", true},
                          Case{ar::TargetStatus::ExtendedTracked, "extended tracked", true},
                          Case{ar::TargetStatus::NoPose, "no pose", false}}) {
        // Without this, the last case would count two "no pose" lines, its own and the one from
        // registering.
        log.sink().Clear();
        Report(c.status);
        EXPECT_EQ(first->activeSelf(), c.shown) << c.name;
        EXPECT_EQ(second->activeSelf(), c.shown) << c.name;
        EXPECT_FALSE(grandchild->activeSelf()) << c.name << ": only direct children";
        EXPECT_EQ(
            log.Count(engine::LogType::Info, std::string("merlot new tracking status: ") + c.name),
            1u)
            << c.name;
    }
}

TEST_F(TrackableHandlerTest, EachEnableAddsARegistration) {
    auto* handler = object->AddComponent<TrackableHandler>();
    // Disabling does not take the registration back, so after the second enable there are two and
    // a single report is logged twice.
    handler->SetEnabled(false);
    handler->SetEnabled(true);
    // Opened after the second enable, so the lines logged by registering are not counted.
    engine::ScopedLogCapture log;
    Report(ar::TargetStatus::Tracked);
    EXPECT_EQ(log.Count(engine::LogType::Info, "merlot new tracking status: tracked"), 2u);
    EXPECT_TRUE(first->activeSelf());
}

// Does without the fixture, whose object has an image target from the start.
TEST(TrackableHandlerAlone, WithoutAnImageTargetItDoesNothing) {
    engine::World world;
    auto* object = world.CreateObject("Plain");
    auto* child = world.CreateObject("Child", &object->transform());
    engine::ScopedLogCapture log;
    object->AddComponent<TrackableHandler>();
    world.Step();
    // The child keeps the active state it was created with; a handler that had taken "no pose" as
    // its status would have hidden it.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_EQ(log.Count(engine::LogType::Info, "new tracking status"), 0u);
}

}  // namespace
}  // namespace korvel
