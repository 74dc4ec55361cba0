#pragma once
// A World with one overlay canvas (720 x 1280, scale 1) and helpers to build UI under it.
#include <gtest/gtest.h>

#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/group_opacity.h"
#include "engine/ui/ui_rect.h"

namespace engine::testing {

class UiFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        world = std::make_unique<World>();
        SceneObject* c = world->CreateObject("UICanvas");
        c->AddComponent<UIRect>();
        canvas = c->AddComponent<Canvas>();
        events = world->CreateObject("EventSystem")->AddComponent<EventSystem>();
    }

    // A child with a UI rectangle of `size` centred at `pos` (from the parent's centre).
    SceneObject* Element(const std::string& name, Vec2 pos, Vec2 size,
                         Transform* parent = nullptr) {
        SceneObject* o = world->CreateObject(name, parent ? parent : &canvas->transform());
        auto* r = o->AddComponent<UIRect>();
        r->SetLayout({{0.5f, 0.5f}, {0.5f, 0.5f}, pos, size, {0.5f, 0.5f}});
        return o;
    }
    template <class G = UIImage>
    G* Make(const std::string& name, Vec2 pos, Vec2 size, Transform* parent = nullptr) {
        return Element(name, pos, size, parent)->template AddComponent<G>();
    }
    // Screen point of a position given from the canvas centre.
    static Vec2 Screen(Vec2 fromCentre) { return Vec2{360, 640} + fromCentre; }
    void Tap(Vec2 fromCentre) {
        events->ProcessPointer(Screen(fromCentre), true, true, false);
        events->ProcessPointer(Screen(fromCentre), false, false, true);
    }

    std::unique_ptr<World> world;
    Canvas* canvas = nullptr;
    EventSystem* events = nullptr;
};

}  // namespace engine::testing
