// The World's hierarchy version: every change a walk of the hierarchy would see moves it, pose
// changes and no-op calls leave it.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/type_builder.h"
#include "probe.h"

namespace engine::test {
namespace {

// A transform subclass, to check that replacing an object's transform counts.
class WideTransform : public Transform {
    // Adds nothing to Transform; only its being a different type matters.
    KORVEL_TYPE(WideTransform, Transform);
};
KORVEL_REGISTER(WideTransform) {}

// A and D are roots, with B and C under A in that order. The world is declared first because
// members are initialised in order and the pointers below are made from it; probe needs b in the
// same way.
struct Tree {
    World world;
    SceneObject* a = world.CreateObject("A");
    SceneObject* b = world.CreateObject("B", &a->transform());
    SceneObject* c = world.CreateObject("C", &a->transform());
    SceneObject* d = world.CreateObject("D");
    Probe* probe = b->AddComponent<Probe>();
    // One frame lets the new objects start, so that nothing left over from building them moves the
    // version during a test.
    Tree() { world.Step(); }
};

struct VersionCase {
    const char* name;
    // Gets a newly built tree, so cases cannot affect one another.
    std::function<void(Tree&)> change;
    bool moves;
};

class HierarchyVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(HierarchyVersionTest, MovesOnlyForChangesAWalkWouldSee) {
    Tree t;
    // Only whether the number differs is checked, not by how much, so a change may move it by more
    // than one.
    const uint64_t before = t.world.hierarchyVersion();
    GetParam().change(t);
    if (GetParam().moves)
        EXPECT_NE(t.world.hierarchyVersion(), before);
    else
        EXPECT_EQ(t.world.hierarchyVersion(), before);
}

// The order cases pick C and D because each stands second, behind B and A; moving one that is
// already first would change nothing. The last rows set values that are already there, and the
// version must stay.
INSTANTIATE_TEST_SUITE_P(
    Changes, HierarchyVersionTest,
    ::testing::Values(
        VersionCase{"ObjectCreated", [](Tree& t) { t.world.CreateObject("E", &t.c->transform()); },
                    true},
        VersionCase{"ObjectDeactivated", [](Tree& t) { t.b->SetActive(false); }, true},
        VersionCase{"AncestorDeactivated", [](Tree& t) { t.a->SetActive(false); }, true},
        VersionCase{"BehaviourDisabled", [](Tree& t) { t.probe->SetEnabled(false); }, true},
        VersionCase{"ComponentAdded", [](Tree& t) { t.c->AddComponent<Probe>(); }, true},
        VersionCase{"TransformReplaced", [](Tree& t) { t.c->AddComponent<WideTransform>(); }, true},
        VersionCase{"ComponentDestroyedAtFrameEnd",
                    [](Tree& t) {
                        t.probe->Destroy();
                        // Read after the request and before the frame, to show that the removal
                        // itself moves the version. Comparing only with the start could pass on
                        // the request alone, and a walk cached in between would then still hold
                        // the dead component.
                        const uint64_t requested = t.world.hierarchyVersion();
                        t.world.Step();
                        EXPECT_NE(t.world.hierarchyVersion(), requested);
                    },
                    true},
        VersionCase{"ObjectDestroyedAtFrameEnd",
                    [](Tree& t) {
                        // Here the request and the removal are measured together, over one whole
                        // frame.
                        t.c->Destroy();
                        t.world.Step();
                    },
                    true},
        VersionCase{"Reparented", [](Tree& t) { t.c->transform().SetParent(&t.d->transform()); },
                    true},
        VersionCase{"MovedToRoot", [](Tree& t) { t.c->transform().SetParent(nullptr); }, true},
        VersionCase{"SiblingOrderChanged", [](Tree& t) { t.c->transform().SetAsFirstSibling(); },
                    true},
        VersionCase{"RootOrderChanged", [](Tree& t) { t.d->transform().SetAsFirstSibling(); },
                    true},
        VersionCase{"PoseChanged",
                    [](Tree& t) {
                        // Moving B and scaling its parent A alter the world poses of both
                        // children, but a walk still meets the same objects in the same order.
                        t.b->transform().SetLocalPosition({1, 2, 3});
                        t.a->transform().SetLocalScale({2, 2, 2});
                    },
                    false},
        VersionCase{"SameActiveFlag", [](Tree& t) { t.b->SetActive(true); }, false},
        VersionCase{"SameEnabledFlag", [](Tree& t) { t.probe->SetEnabled(true); }, false},
        VersionCase{"SameParent", [](Tree& t) { t.b->transform().SetParent(&t.a->transform()); },
                    false},
        VersionCase{"UnchangedFrames", [](Tree& t) { t.world.StepFrames(3); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::test
