#pragma once
// Test behaviours that write every lifecycle call into a shared journal.
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/scene.h"

namespace engine::test {

// Lines like "Awake A", "Update B", appended in call order.
std::vector<std::string>& Journal();

class Probe : public Behaviour {
    KORVEL_TYPE(Probe, Behaviour);
    std::string tag;
    float speed = 1;
    int hits = 0;
    Ref<SceneObject> target;
    Ref<Probe> peer;
    std::vector<Ref<Transform>> marks;
    Color tint = Color::White();
    Event clicked;
    BasicEvent<int> changed;
    bool logUpdates = true;

    void Hit(int amount) { hits += amount; }
    void Ping() { Journal().push_back("Ping " + Label()); }
    std::string Label() const { return tag.empty() ? name() : tag; }

  protected:
    void Awake() override { Journal().push_back("Awake " + Label()); }
    void OnEnable() override { Journal().push_back("OnEnable " + Label()); }
    void Start() override { Journal().push_back("Start " + Label()); }
    void Update() override {
        if (logUpdates) Journal().push_back("Update " + Label());
    }
    void FixedUpdate() override {
        if (logUpdates) Journal().push_back("FixedUpdate " + Label());
    }
    void LateUpdate() override {
        if (logUpdates) Journal().push_back("LateUpdate " + Label());
    }
    void OnDisable() override { Journal().push_back("OnDisable " + Label()); }
    void OnDestroy() override { Journal().push_back("OnDestroy " + Label()); }
};

// Same journal, running before order-0 types.
class EarlyProbe : public Probe {
    KORVEL_TYPE(EarlyProbe, Probe);
};

// A behaviour with no per-frame calls, to own routines in tests.
class Host : public Behaviour {
    KORVEL_TYPE(Host, Behaviour);
};

}  // namespace engine::test
