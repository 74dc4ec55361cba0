#pragma once
// A World with one overlay canvas (720 x 1280) and an event system, and helpers to build UI
// elements under it, for the input widget tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/time.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"

namespace korvel::testing {

class UiWidgetsTest : public ::testing::Test {
  protected:
    explicit UiWidgetsTest(double step = 1.0 / 60.0)
        : world(std::make_unique<engine::FixedStepClock>(step)) {
        engine::SceneObject* c = world.CreateObject("UICanvas");
        c->AddComponent<engine::UIRect>();
        canvas = c->AddComponent<engine::Canvas>();
        events = world.CreateObject("EventSystem")->AddComponent<engine::EventSystem>();
    }
    // A child with a UI rectangle of `size` centred at `pos` (from the parent's centre).
    engine::SceneObject* Element(const std::string& name, engine::Vec2 pos, engine::Vec2 size,
                                 engine::Transform* parent = nullptr) {
        engine::SceneObject* o = world.CreateObject(name, parent ? parent : &canvas->transform());
        o->AddComponent<engine::UIRect>()->SetLayout(
            {{0.5f, 0.5f}, {0.5f, 0.5f}, pos, size, {0.5f, 0.5f}});
        return o;
    }
    // Screen point of a position given from the canvas centre.
    static engine::Vec2 Screen(engine::Vec2 fromCentre) {
        return engine::Vec2{360, 640} + fromCentre;
    }

    engine::World world;
    engine::Canvas* canvas = nullptr;
    engine::EventSystem* events = nullptr;
};

}  // namespace korvel::testing
