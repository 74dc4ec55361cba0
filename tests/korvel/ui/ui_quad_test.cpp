// UIQuad: its one quad with per-corner texture coordinates, rebuilt only on a real change, and the
// on-screen size handed to the material as "_FWidth" while visible.
#include "korvel/ui/ui_quad.h"

#include <gtest/gtest.h>

#include "engine/gfx/camera.h"
#include "engine/gfx/material.h"
#include "engine/scene/transform.h"
#include "engine/ui/group_opacity.h"
#include "tests/korvel/ui/ui_widgets_fixture.h"

namespace korvel {
namespace {

// One UIQuad sits in a group whose opacity can be changed, seen by a camera that maps world units
// to overlay pixels. Geometry is read through mesh(), which rebuilds on demand after a setter has
// changed something. The on-screen size takes another path: a world step measures it, fwidth()
// returns it, and the material receives it as "_FWidth".
class UIQuadTest : public testing::UiWidgetsTest {
  protected:
    UIQuadTest() {
        // An orthographic main camera whose view is the overlay's pixels.
        engine::SceneObject* eye = world.CreateObject("Eye");
        eye->transform().SetPosition(engine::Vec3{360, 640, -100});
        auto* camera = eye->AddComponent<engine::Camera>();
        camera->isMain = true;
        camera->orthographic = true;
        // Half the view height: 2 * 640 = 1280 units for 1280 pixels, centred on (360, 640). One
        // unit is thus one pixel, and the 200 by 100 quad should measure 200 by 100.
        camera->orthographicSize = 640;
        group = Element("Group", {0, 0}, {720, 1280});
        groupOpacity = group->AddComponent<engine::GroupOpacity>();
        engine::SceneObject* o = Element("Quad", {0, 0}, {200, 100}, &group->transform());
        quad = o->AddComponent<UIQuad>();
        material = engine::Material::FromShaderName("Vemora/UIQuad");
        quad->SetMaterial(material);
    }
    engine::SceneObject* group = nullptr;
    engine::GroupOpacity* groupOpacity = nullptr;
    UIQuad* quad = nullptr;
    std::shared_ptr<engine::Material> material;
};

TEST_F(UIQuadTest, OneQuadFillsTheRectangleAroundItsPivot) {
    const engine::UiMesh& mesh = quad->mesh();
    ASSERT_EQ(mesh.quads.size(), 1u);
    const engine::UiQuad& q = mesh.quads[0];
    // The order is lower left, upper left, upper right, lower right, at half of 200 by 100 around
    // the pivot. The texture coordinates below use the same order.
    const engine::Vec3 corners[] = {{-100, -50, 0}, {-100, 50, 0}, {100, 50, 0}, {100, -50, 0}};
    const engine::Vec2 uvs[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.corners[i].x, corners[i].x) << "corner " << i;
        EXPECT_EQ(q.corners[i].y, corners[i].y) << "corner " << i;
        EXPECT_EQ(q.uv[i].x, uvs[i].x) << "corner " << i;
        EXPECT_EQ(q.uv[i].y, uvs[i].y) << "corner " << i;
    }
    quad->set_uv010(engine::Vec2{0.75f, 0.25f});
    quad->set_uv1(engine::Vec2{3, 4});
    const engine::UiQuad& changed = quad->mesh().quads[0];
    EXPECT_EQ(changed.uv[3].x, 0.75f) << "uv010 is the lower-right corner, drawn last";
    EXPECT_EQ(changed.uv1.y, 4);
}

TEST_F(UIQuadTest, OnlyADifferentValueRebuildsTheMesh) {
    // Finishes any pending build, so the count taken next is a settled starting point.
    quad->mesh();
    const int builds = quad->meshBuildCount();
    quad->set_uv011(quad->uv011());
    quad->mesh();
    EXPECT_EQ(quad->meshBuildCount(), builds);
    quad->set_uv011(engine::Vec2{0.5f, 0.5f});
    // The setter alone is not enough to count on: the rebuild is asked for through mesh() before
    // the counter is read.
    quad->mesh();
    EXPECT_EQ(quad->meshBuildCount(), builds + 1);
}

TEST_F(UIQuadTest, TheOnScreenSizeReachesTheMaterialWhileVisible) {
    // (64, 64) is the value held until the first step measures the real size.
    EXPECT_EQ(quad->fwidth(), (engine::Vec2{64, 64}));
    EXPECT_EQ(material->values().count("_FWidth"), 0u)
        << "nothing written before the first measurement";
    world.Step();
    EXPECT_NEAR(quad->fwidth().x, 200, 1e-3);
    EXPECT_NEAR(quad->fwidth().y, 100, 1e-3);
    EXPECT_NEAR(material->GetVector("_FWidth").x, 200, 1e-3);
    EXPECT_NEAR(material->GetVector("_FWidth").y, 100, 1e-3);

    // Faded out: no measuring.
    groupOpacity->SetAlpha(0);
    quad->rectTransform()->SetSizeDelta(engine::Vec2{300, 150});
    world.Step();
    // The width is 300 by now, but the hidden quad is not measured, so the material keeps 200
    // until the group is opaque again.
    EXPECT_NEAR(material->GetVector("_FWidth").x, 200, 1e-3);
    groupOpacity->SetAlpha(1);
    world.Step();
    EXPECT_NEAR(material->GetVector("_FWidth").x, 300, 1e-3);

    // Turned edge-on: the last size stays.
    const std::uint64_t version = material->version();
    const engine::Vec2 last = quad->fwidth();
    // A quarter turn about the vertical axis shrinks the projected width to nothing, which gives
    // no usable size.
    quad->transform().SetLocalEulerAngles(engine::Vec3{0, 90, 0});
    world.Step();
    EXPECT_EQ(quad->fwidth(), last);
    EXPECT_EQ(material->version(), version) << "an unchanged size is not written again";
}

}  // namespace
}  // namespace korvel
