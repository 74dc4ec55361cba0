// Copies through the registry: Instantiate remaps references into the copy; CopyComponent copies
// public settings; field access and operations by name.
#include <gtest/gtest.h>

#include "probe.h"

namespace engine::test {
namespace {

class Copies : public ::testing::Test {
  protected:
    // The journal is shared by all probes and outlives a world, so entries from an earlier test
    // have to go first.
    void SetUp() override { Journal().clear(); }
    World world;
};

TEST_F(Copies, InstantiatePointsInternalReferencesIntoTheCopy) {
    SceneObject* outside = world.CreateObject("Outside");
    SceneObject* root = world.CreateObject("Root");
    root->transform().SetLocalPosition({1, 0, 0});
    SceneObject* part = world.CreateObject("Part", &root->transform());
    part->SetActive(false);
    Probe* p = root->AddComponent<Probe>();
    Probe* q = part->AddComponent<Probe>();
    // Covers a reference to an object, one to a component and a list, with targets both inside and
    // outside the copied tree. Those inside must move to the copy, those outside must stay.
    p->target = Ref<SceneObject>(part);
    p->peer = Ref<Probe>(q);
    p->marks = {Ref<Transform>(&outside->transform()), Ref<Transform>(&part->transform())};
    // A wired call names its target, an operation and an argument; the target is a reference like
    // the others and must be remapped too.
    p->clicked.wired().push_back({ObjectRef(q), "Hit", Value(2)});
    q->target = Ref<SceneObject>(outside);
    // Drops what the originals wrote on waking, so the final check sees only the copy.
    Journal().clear();

    SceneObject* copy = Instantiate(*root, &outside->transform());
    ASSERT_TRUE(copy);
    Probe* cp = copy->GetComponent<Probe>();
    // The copied part is inactive, and looking it up by name through the parent still finds it.
    SceneObject* cpart = &copy->transform().Find("Part")->sceneObject();
    Probe* cq = cpart->GetComponent<Probe>();
    EXPECT_EQ(cp->target.get(), cpart);
    EXPECT_EQ(cp->peer.get(), cq);
    EXPECT_EQ(cp->marks[0].get(), &outside->transform());  // outside stays
    EXPECT_EQ(cp->marks[1].get(), &cpart->transform());
    EXPECT_EQ(cq->target.get(), outside);
    EXPECT_FALSE(cpart->activeSelf());
    EXPECT_EQ(copy->transform().parent(), &outside->transform());
    // The local position is carried over as it was, not recomputed for the new parent.
    EXPECT_EQ(copy->transform().localPosition(), (Vec3{1, 0, 0}));
    // The call must reach the copy's own part with the argument 2 and leave the original's count
    // at 0. A target that had not been remapped would give the reverse.
    cp->clicked.Invoke();
    EXPECT_EQ(cq->hits, 2);
    EXPECT_EQ(q->hits, 0);
    // The copy woke at once (its inactive part did not).
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Awake Root", "OnEnable Root"}));
}

TEST_F(Copies, CopyComponentCopiesSettingsButNotRunTimeListeners) {
    SceneObject* a = world.CreateObject("A");
    SceneObject* b = world.CreateObject("B");
    Probe* src = a->AddComponent<Probe>();
    src->speed = 7;
    src->tag = "src";
    src->tint = Color::Red();
    src->target = Ref<SceneObject>(b);
    int calls = 0;
    src->clicked.AddListener([&] { ++calls; });
    // Takes the destination object first, then the component to copy.
    Probe* dst = CopyComponent(*b, *src);
    ASSERT_TRUE(dst);
    EXPECT_EQ(dst->speed, 7);
    EXPECT_EQ(dst->tag, "src");
    EXPECT_EQ(dst->tint, Color::Red());
    // Copying a single component remaps nothing: the reference still names B, which here happens
    // to be the new owner as well.
    EXPECT_EQ(dst->target.get(), b);
    // The listener captures a local of this test; only settings are copied, not code attached at
    // run time.
    EXPECT_EQ(dst->clicked.listenerCount(), 0u);
    EXPECT_EQ(&dst->sceneObject(), b);
}

TEST_F(Copies, FieldsAndOperationsByName) {
    SceneObject* a = world.CreateObject("A");
    Probe* p = a->AddComponent<Probe>();
    EXPECT_TRUE(SetFieldValue(*p, "speed", 3));  // int widens to float
    EXPECT_FLOAT_EQ(p->speed, 3.0f);
    EXPECT_TRUE(SetFieldValue(*p, "tint", Color(0, 1, 0, 0.5f)));
    Value v;
    ASSERT_TRUE(GetFieldValue(*p, "tint", v));
    // std::get throws if the value holds another type, so this checks the type as well as the
    // colour.
    EXPECT_EQ(std::get<Color>(v), Color(0, 1, 0, 0.5f));
    // A value that cannot be converted and a name that does not exist are both reported by
    // returning false.
    EXPECT_FALSE(SetFieldValue(*p, "speed", std::string("fast")));
    EXPECT_FALSE(SetFieldValue(*p, "nope", 1));
    EXPECT_TRUE(SetFieldValue(*p, "enabled", false));  // inherited from Behaviour
    EXPECT_FALSE(p->enabled());
    EXPECT_TRUE(SetFieldValue(a->transform(), "localPosition", Vec3{0, 2, 0}));
    EXPECT_EQ(a->transform().position(), (Vec3{0, 2, 0}));
    EXPECT_TRUE(InvokeOperation(*p, "Hit", 4));
    EXPECT_TRUE(InvokeOperation(*p, "Hit", 1.0f));  // an integral float fits an int
    EXPECT_FALSE(InvokeOperation(*p, "Hit", 1.5f));
    EXPECT_FALSE(InvokeOperation(*p, "Missing"));
    // Only the accepted calls count: 4 and 1 make 5, and the refused 1.5 adds nothing.
    EXPECT_EQ(p->hits, 5);
    EXPECT_TRUE(HasOperation(*p, "Ping"));
    const TypeInfo* early = TypeRegistry::Find("EarlyProbe");
    ASSERT_TRUE(early);
    EXPECT_TRUE(early->IsA(Probe::StaticType()));
    // Lower numbers run first, so an EarlyProbe comes before a plain Probe, whose order is 0.
    EXPECT_EQ(early->executionOrder(), -10);
    EXPECT_EQ(Probe::StaticType().executionOrder(), 0);
    // The lookup includes inherited fields; speed can also be set on a Probe by name.
    EXPECT_NE(early->FindField("speed"), nullptr);
    // A base type can be registered and found without being creatable.
    EXPECT_FALSE(TypeRegistry::Find("Component")->CanCreate());
}

}  // namespace
}  // namespace engine::test
