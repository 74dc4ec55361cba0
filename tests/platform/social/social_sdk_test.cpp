/*
 * Checks the life cycle of the social SDK, whose state is shared by the whole process and
 * therefore reset around each test. Init only takes the callbacks; the next frame, from OnFrame or
 * from a World's step, ends the initialisation and calls back once, whether it succeeded or not.
 * Activations are counted only after a success.
 */
#include "platform/social/social_sdk.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "platform/social/social_sdk_testing.h"

namespace {

namespace social = platform::social;

class SocialSdkTest : public ::testing::Test {
  protected:
    void SetUp() override { social::Reset(); }
    void TearDown() override { social::Reset(); }
};

TEST_F(SocialSdkTest, InitialisationFinishesOnTheNextFrameThenActivationsAreRecorded) {
    int inits = 0;
    social::Init(
        [&] {
            ++inits;
            // The state is already set when the callback runs, so the app can activate from inside
            // it.
            if (social::IsInitialized()) social::ActivateApp();
        },
        {});
    EXPECT_FALSE(social::IsInitialized());
    EXPECT_EQ(inits, 0) << "never during Init itself";
    social::OnFrame();
    EXPECT_TRUE(social::IsInitialized());
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(social::ActivationCount(), 1);
    social::OnFrame();
    EXPECT_EQ(inits, 1) << "the callback runs once";
    social::ActivateApp();
    EXPECT_EQ(social::ActivationCount(), 2);
}

TEST_F(SocialSdkTest, FailedInitialisationStillCallsBackAndRefusesActivation) {
    social::SetFailNextInit(true);
    bool called = false;
    // The callback takes no result, so a caller has to ask IsInitialized() to learn of the
    // failure.
    social::Init([&] { called = true; }, {});
    social::OnFrame();
    EXPECT_TRUE(called);
    EXPECT_FALSE(social::IsInitialized());
    engine::ScopedLogCapture log;
    social::ActivateApp();
    EXPECT_EQ(social::ActivationCount(), 0);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "before initialisation"), 1u);
}

TEST_F(SocialSdkTest, AWorldsNextFrameFinishesInitialisationWithoutSetUp) {
    engine::World world;
    int inits = 0;
    social::Init([&] { ++inits; }, {});
    world.Step();
    EXPECT_TRUE(social::IsInitialized());
    world.StepFrames(2);
    EXPECT_EQ(inits, 1);
}

TEST_F(SocialSdkTest, OverlayReportsAppShownAndHidden) {
    std::vector<bool> shown;
    social::Init({}, [&](bool appShown) { shown.push_back(appShown); });
    social::SimulateOverlay(true);
    social::SimulateOverlay(false);
    // The callback tells whether the app is shown, the opposite of the overlay: opening it with
    // true reports false.
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

}  // namespace
