// Local and world pose, re-parenting with and without keeping the world pose, sibling order, and
// look-up of children by name or path.
#include <gtest/gtest.h>

#include "probe.h"

namespace engine::test {
namespace {

// Compares each axis within an absolute tolerance, since rotating and scaling in floats leaves
// small rounding errors.
void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class Transforms : public ::testing::Test {
  protected:
    World world;
    SceneObject* Make(const char* name, SceneObject* parent = nullptr) {
        return world.CreateObject(name, parent ? &parent->transform() : nullptr);
    }
};

TEST_F(Transforms, WorldPoseComposesParentRotationScaleAndPosition) {
    SceneObject* p = Make("P");
    p->transform().SetLocalPosition({1, 0, 0});
    p->transform().SetLocalRotation(Quat::Euler(0, 90, 0));
    p->transform().SetLocalScale({2, 2, 2});
    SceneObject* c = Make("C", p);
    c->transform().SetLocalPosition({0, 0, 1});
    // The child's (0, 0, 1) is scaled by 2 to (0, 0, 2), turned by the 90 degree yaw to (2, 0, 0),
    // then moved by the parent's (1, 0, 0).
    ExpectNear(c->transform().position(), {3, 0, 0});
    ExpectNear(c->transform().forward(), Vec3::Right());
    ExpectNear(c->transform().lossyScale(), {2, 2, 2});
    // A change up the hierarchy reaches the cached child matrix.
    p->transform().SetLocalPosition({0, 5, 0});
    ExpectNear(c->transform().position(), {2, 5, 0});
    // Setting the world position solves for the local one: the offset from the parent is (0, -5,
    // 0), the yaw leaves it unchanged, and dividing by the scale of 2 gives -2.5.
    c->transform().SetPosition({0, 0, 0});
    ExpectNear(c->transform().localPosition(), {0, -2.5f, 0});
    ExpectNear(c->transform().InverseTransformPoint(c->transform().TransformPoint({1, 2, 3})),
               {1, 2, 3});
}

TEST_F(Transforms, ReparentKeepsWorldPoseOrLocalValues) {
    SceneObject* a = Make("A");
    a->transform().SetLocalPosition({10, 0, 0});
    a->transform().SetLocalRotation(Quat::Euler(0, 90, 0));
    SceneObject* kept = Make("Kept");
    kept->transform().SetLocalPosition({1, 2, 3});
    SceneObject* moved = Make("Moved");
    moved->transform().SetLocalPosition({1, 2, 3});

    // Keeps the world pose by default, so the local values are recomputed: the world rotation
    // stays at identity although the new parent is turned by 90 degrees.
    kept->transform().SetParent(&a->transform());
    ExpectNear(kept->transform().position(), {1, 2, 3});
    EXPECT_LT(Angle(kept->transform().rotation(), Quat::Identity()), 0.01f);

    // With false the local values stay and the object jumps: the parent's yaw turns (1, 2, 3) into
    // (3, 2, -1), and adding (10, 0, 0) gives (13, 2, -1).
    moved->transform().SetParent(&a->transform(), false);
    ExpectNear(moved->transform().localPosition(), {1, 2, 3});
    ExpectNear(moved->transform().position(), {13, 2, -1});

    kept->transform().SetParent(nullptr);
    ExpectNear(kept->transform().localPosition(), {1, 2, 3});
    EXPECT_EQ(kept->transform().parent(), nullptr);
}

TEST_F(Transforms, SiblingOrderAndFind) {
    SceneObject* root = Make("Root");
    SceneObject* x = Make("X", root);
    SceneObject* y = Make("Y", root);
    SceneObject* z = Make("X", root);  // same name: the first in sibling order wins
    SceneObject* deep = Make("Deep", y);
    deep->SetActive(false);
    EXPECT_EQ(root->transform().GetChild(1), &y->transform());
    EXPECT_EQ(root->transform().Find("X"), &x->transform());
    EXPECT_EQ(root->transform().Find("Y/Deep"), &deep->transform());  // inactive found too
    EXPECT_EQ(root->transform().Find("Deep"), nullptr);               // not a direct child
    EXPECT_EQ(root->transform().Find("Y/Nope"), nullptr);
    // The children go from x, y, z to z, x, y, which puts x at index 1. SetAsLastSibling then
    // gives x, y, z again, with z at 2.
    z->transform().SetSiblingIndex(0);
    EXPECT_EQ(root->transform().Find("X"), &z->transform());
    EXPECT_EQ(x->transform().GetSiblingIndex(), 1);
    z->transform().SetAsLastSibling();
    EXPECT_EQ(z->transform().GetSiblingIndex(), 2);
    // An index past the last child gives null.
    EXPECT_EQ(root->transform().GetChild(5), nullptr);
    // Roots have an order too.
    SceneObject* other = Make("Other");
    other->transform().SetAsFirstSibling();
    EXPECT_EQ(world.RootObjects().front(), other);
    EXPECT_EQ(deep->PathName(), "Root/Y/Deep");
    EXPECT_EQ(root->PathName(), "Root");
}

TEST_F(Transforms, ParentingUnderItselfIsRefused) {
    SceneObject* a = Make("A");
    SceneObject* b = Make("B", a);
    ScopedLogCapture log;
    // Accepting this would close a loop between A and B. The call is refused with one logged
    // error, and both parents stay as they were.
    a->transform().SetParent(&b->transform());
    EXPECT_EQ(a->transform().parent(), nullptr);
    EXPECT_EQ(b->transform().parent(), &a->transform());
    EXPECT_EQ(log.Count(LogType::Error, "descendant"), 1u);
}

TEST_F(Transforms, MovingUnderAnInactiveParentDisablesBehaviours) {
    Journal().clear();
    SceneObject* off = Make("Off");
    off->SetActive(false);
    SceneObject* p = Make("P");
    p->AddComponent<Probe>()->logUpdates = false;
    // OnDisable runs inside this call, with no frame stepped, because a parent's state counts
    // towards activeInHierarchy. P's own flag stays true, so activating Off is enough to enable
    // the probe again.
    p->transform().SetParent(&off->transform());
    EXPECT_FALSE(p->activeInHierarchy());
    EXPECT_TRUE(p->activeSelf());
    EXPECT_EQ(Journal().back(), "OnDisable P");
    off->SetActive(true);
    EXPECT_EQ(Journal().back(), "OnEnable P");
}

TEST_F(Transforms, ComponentQueriesSearchChildrenAndParents) {
    SceneObject* a = Make("A");
    SceneObject* b = Make("B", a);
    SceneObject* c = Make("C", b);
    Probe* pc = c->AddComponent<Probe>();
    Probe* pb = b->AddComponent<Probe>();
    // Makes C inactive too, through its parent, so the default search from A finds neither probe.
    b->SetActive(false);
    EXPECT_EQ(a->GetComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(a->GetComponentInChildren<Probe>(true), pb);
    // A parent comes before its children whatever the order of adding: pc was added first, yet pb
    // is listed first.
    EXPECT_EQ(a->GetComponentsInChildren<Probe>(true), (std::vector<Probe*>{pb, pc}));
    // The upward search begins at the object itself, so C's own probe is found before B's.
    EXPECT_EQ(c->GetComponentInParent<Probe>(), pc);
    EXPECT_EQ(pc->GetComponent<Transform>(), &c->transform());
    EXPECT_EQ(a->GetComponent<Probe>(), nullptr);
}

}  // namespace
}  // namespace engine::test
