// The ripple pool: eight ripples at density 4 (one start every 0.5 s, each lasting 2 s, ripple i
// on template i mod 4), the height's half sine, switching off freezing ripples and stopping
// starts, and a pool of zero refused with one log line.
#include "korvel/render/ripple_generator.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/scene/world.h"

namespace korvel {
namespace {

class RippleTest : public ::testing::Test {
  protected:
    RippleGenerator* Make(int count, int density) {
        static const char* kNames[4] = {"Bow", "Stern", "Starboard", "Port"};
        engine::Ref<engine::SceneObject>* templates[4] = {nullptr, nullptr, nullptr, nullptr};
        auto* lake = world.CreateObject("Lake");
        auto* g = lake->AddComponent<RippleGenerator>();
        templates[0] = &g->RippleBow, templates[1] = &g->RippleStern,
        templates[2] = &g->RippleStarboard, templates[3] = &g->RipplePort;
        engine::Ref<engine::SceneObject>* goals[4] = {&g->RippleBowGoal, &g->RippleSternGoal,
                                                      &g->RippleStarboardGoal, &g->RipplePortGoal};
        for (int i = 0; i < 4; ++i) {
            auto* t = world.CreateObject(kNames[i], &lake->transform());
            t->AddComponent<engine::MeshFilter>();
            t->AddComponent<engine::MeshRenderer>();
            t->transform().SetLocalPosition({float(i), 0, 0});
            t->transform().SetLocalScale({1, 1, 1});
            auto* goal = world.CreateObject(std::string(kNames[i]) + "Goal", &lake->transform());
            goal->transform().SetLocalPosition({float(i), 0, 10});
            goal->transform().SetLocalScale({5, 2, 5});
            *templates[i] = t;
            *goals[i] = goal;
        }
        g->RippleCount = count;
        g->RippleDensity = density;
        return g;
    }
    void StepSeconds(double s) {
        const double end = world.time().time + s;
        while (world.time().time < end - 1e-9) world.Step();
    }
    engine::World world;
};

TEST_F(RippleTest, PoolCyclesAndEachRippleReachesItsGoal) {
    RippleGenerator* g = Make(8, 4);
    world.Step();
    ASSERT_EQ(g->rotAndScales().size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g->Ripples[std::size_t(i)]->transform().localPosition().x, float(i % 4)) << i;
        EXPECT_EQ(g->rotAndScales()[std::size_t(i)]->Index, i);
        EXPECT_EQ(g->rotAndScales()[std::size_t(i)]->PositionGoal.x, float(i % 4));
    }
    EXPECT_FALSE(g->ripplesEnabled());
    g->EnableRipples(true);
    world.Step();  // the countdown fell while disabled: the first ripple starts at once
    EXPECT_TRUE(g->rotAndScales()[0]->isActive);
    EXPECT_EQ(g->click(), 1);
    EXPECT_FLOAT_EQ(g->RippleInterval, 0.5f);
    StepSeconds(1.0);  // half of the first ripple's life: height at its peak
    const RotAndScale* first = g->rotAndScales()[0].get();
    EXPECT_NEAR(first->ScaleValue.y, 2.0f, 0.05f);
    EXPECT_NEAR(first->PositionValue.z, 5.0f, 0.3f);
    int running = 0;
    for (const auto& r : g->rotAndScales()) running += r->isActive ? 1 : 0;
    EXPECT_EQ(running, 3);
    StepSeconds(1.1);  // the first has ended; four run at once
    EXPECT_FALSE(first->isActive);
    running = 0;
    for (const auto& r : g->rotAndScales()) running += r->isActive ? 1 : 0;
    EXPECT_EQ(running, 4);
    // Switching off freezes the running ones where they are and starts no more.
    g->EnableRipples(false);
    const int click = g->click();
    const float value = g->rotAndScales()[std::size_t((click + 7) % 8)]->Value;
    StepSeconds(1.0);
    EXPECT_EQ(g->click(), click);
    EXPECT_EQ(g->rotAndScales()[std::size_t((click + 7) % 8)]->Value, value);
}

TEST_F(RippleTest, ZeroRipplesIsRefusedWithOneLine) {
    engine::ScopedLogCapture log;
    RippleGenerator* g = Make(0, 4);
    world.Step();
    g->EnableRipples(true);
    for (int i = 0; i < 30; ++i) world.Step();
    EXPECT_EQ(log.Count(engine::LogType::Error, "RippleCount is 0"), 1u);
    EXPECT_TRUE(g->rotAndScales().empty());
}

}  // namespace
}  // namespace korvel
