// The graphic-side widgets: UIRaycastAlpha's alpha threshold, UICloneMaterial's shared and unique
// copies, and UIBlocker catching touches without drawing.
#include <gtest/gtest.h>

#include <memory>

#include "engine/gfx/material.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "korvel/ui/ui_blocker.h"
#include "korvel/ui/ui_clone_material.h"
#include "korvel/ui/ui_raycast_alpha.h"
#include "tests/korvel/ui/ui_widgets_fixture.h"

namespace korvel {
namespace {

using UiWidgetsTest = testing::UiWidgetsTest;

// Three widgets are tested on elements of the shared canvas fixture. The alpha tests set an
// image's renderer alpha, step the world, and read what UIRaycastAlpha did to the image and the
// button beside it. The material tests compare pointers to see who shares a copy, and values to
// see that copies are independent. The blocker test puts a UIBlocker over a button and sends
// touches at it. An AlphaCase holds the alpha, the two switches and the two expected states.
struct AlphaCase {
    const char* name;
    float alpha;
    bool disableRaycast;
    bool disableInteractive;
    bool touchTarget;
    bool interactable;
};

class UIRaycastAlphaTest : public UiWidgetsTest, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(UIRaycastAlphaTest, TouchesOnlyFromTheThreshold) {
    engine::SceneObject* object = Element("Button", {0, 0}, {100, 40});
    auto* image = object->AddComponent<engine::UIImage>();
    auto* button = object->AddComponent<engine::Button>();
    auto* gate = object->AddComponent<UIRaycastAlpha>();
    gate->disableRaycast = GetParam().disableRaycast;
    gate->disableInteractive = GetParam().disableInteractive;
    image->SetRendererAlpha(GetParam().alpha);
    // The step lets the gate act on the alpha just set; the image and the button are read only
    // after it.
    world.Step();
    EXPECT_EQ(image->touchTarget(), GetParam().touchTarget);
    EXPECT_EQ(button->interactable(), GetParam().interactable);
}

// At 0.99 both states go off, so the threshold lies above that, and at 1.0 both stay on. At 0.5 a
// switch set to false leaves its own state on while the other still goes off, which shows that the
// two work separately.
INSTANTIATE_TEST_SUITE_P(
    Cases, UIRaycastAlphaTest,
    ::testing::Values(AlphaCase{"AlmostOpaque", 0.99f, true, true, false, false},
                      AlphaCase{"Opaque", 1.0f, true, true, true, true},
                      AlphaCase{"RaycastAlwaysOn", 0.5f, false, true, true, false},
                      AlphaCase{"InteractiveAlwaysOn", 0.5f, true, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiWidgetsTest, UIRaycastAlphaFollowsAFadeBackToOpaque) {
    engine::SceneObject* object = Element("Button", {0, 0}, {100, 40});
    auto* image = object->AddComponent<engine::UIImage>();
    // There is no Button here, so the gate also has to work with an image alone.
    object->AddComponent<UIRaycastAlpha>();
    image->SetRendererAlpha(0.2f);
    world.Step();
    // The off state is checked first, so that the later true proves a return and not a value that
    // never changed.
    EXPECT_FALSE(image->touchTarget());
    image->SetRendererAlpha(1.0f);
    world.Step();
    EXPECT_TRUE(image->touchTarget());
}

TEST_F(UiWidgetsTest, UICloneMaterialSharesOneCopyPerNameUnlessUnique) {
    auto source = std::make_shared<engine::Material>(nullptr);
    source->SetName("LabelGlow");
    source->SetFloat("_Offset", 1);
    auto other = std::make_shared<engine::Material>(nullptr);
    other->SetName("Other");

    auto make = [&](const char* name, std::shared_ptr<engine::Material> material, bool unique) {
        engine::SceneObject* o = Element(name, {0, 0}, {10, 10});
        o->SetActive(false);  // the clone is made on creation: set the material and flag first
        auto* image = o->AddComponent<engine::UIImage>();
        image->SetMaterial(std::move(material));
        o->AddComponent<UICloneMaterial>()->unique = unique;
        o->SetActive(true);
        return image;
    };
    // A and B have the same source and should share one copy, C asks for its own, and D has a
    // material with another name.
    engine::UIImage* a = make("A", source, false);
    engine::UIImage* b = make("B", source, false);
    engine::UIImage* c = make("C", source, true);
    engine::UIImage* d = make("D", other, false);

    // An ASSERT, because the material is dereferenced further down.
    ASSERT_NE(a->material(), nullptr);
    EXPECT_NE(a->material(), source.get());
    EXPECT_EQ(a->material(), b->material());
    EXPECT_NE(c->material(), a->material());
    EXPECT_NE(c->material(), source.get());
    EXPECT_NE(d->material(), a->material());
    // The copy carries over the value set on the source before cloning.
    EXPECT_EQ(a->material()->GetFloat("_Offset"), 1.0f);
    // Changing the shared copy changes both graphics and never the asset.
    a->material()->SetFloat("_Offset", 3);
    EXPECT_EQ(b->material()->GetFloat("_Offset"), 3.0f);
    EXPECT_EQ(source->GetFloat("_Offset"), 1.0f);
    // C was copied while the value was 1 and has no tie to the shared copy, so the 3 must not show
    // here.
    EXPECT_EQ(c->material()->GetFloat("_Offset"), 1.0f);
}

TEST_F(UiWidgetsTest, UICloneMaterialWithoutAMaterialDoesNothing) {
    engine::SceneObject* o = Element("Plain", {0, 0}, {10, 10});
    auto* image = o->AddComponent<engine::UIImage>();
    // The object is already active, so the component starts while the image has no material to
    // copy.
    o->AddComponent<UICloneMaterial>();
    EXPECT_EQ(image->material(), nullptr);
}

TEST_F(UiWidgetsTest, UIBlockerDrawsNothingButCatchesTouches) {
    engine::SceneObject* behind = Element("Button", {0, 0}, {100, 40});
    behind->AddComponent<engine::UIImage>();
    int clicks = 0;
    behind->AddComponent<engine::Button>()->onClick().AddListener([&] { ++clicks; });
    // Made after the button and large enough to cover it, so the blocker is the one in front at
    // the point touched below.
    auto* blocker = Element("Blocker", {0, 0}, {720, 1280})->AddComponent<UIBlocker>();
    world.Step();
    EXPECT_TRUE(blocker->mesh().quads.empty());
    EXPECT_EQ(engine::RaycastUi(Screen({0, 0})), blocker);
    events->ProcessPointer(Screen({0, 0}), true, true, false);
    // A click takes a press and a release, so both are sent at the button's centre; reaching the
    // button would count one click.
    events->ProcessPointer(Screen({0, 0}), false, false, true);
    EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace korvel
