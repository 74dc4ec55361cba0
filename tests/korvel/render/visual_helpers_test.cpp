// The small visual helpers: scale-driven visibility, billboards, the full-screen effect (on the
// software renderer) and the colour-correction marks.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/type_registry.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/material.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/render_pipeline.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "korvel/render/billboard.h"
#include "korvel/render/color_correct_debug.h"
#include "korvel/render/full_screen_effect.h"
#include "korvel/render/scale_to_visibility.h"
#include "tests/engine/gfx/gpu_env.h"

namespace korvel {
namespace {

// Drives small visual components through a world and checks what they leave behind: the active
// state of children, a rotation, gizmo lines or pixels. The per-frame components get their input
// changed first and are judged after a step, because they react when the frame runs. Only the
// full-screen effect needs a graphics device, so it has a GPU fixture of its own and can be
// skipped without losing the other tests.
TEST(ScaleToVisibility, ChildrenShowOnlyAtOrAboveTheThreshold) {
    engine::World world;
    engine::SceneObject* parent = world.CreateObject("Pin");
    engine::SceneObject* a = world.CreateObject("A", &parent->transform());
    engine::SceneObject* b = world.CreateObject("B", &parent->transform());
    parent->transform().SetLocalScale(engine::Vec3{0.5f, 0.5f, 0.5f});
    parent->AddComponent<ScaleToVisibility>();
    // No frame has run yet, so adding the component must already apply the scale set just before.
    EXPECT_FALSE(a->activeSelf()) << "applied on creation";
    struct Row {
        engine::Vec3 scale;
        bool visible;
    };
    // The scale counts as a whole and not axis by axis: {3, 0, 0} shows the children although two
    // axes are zero, while {0.99, 1, 1} falls just short of {1, 1, 1}, which sits at the threshold
    // and still shows them.
    for (const Row& row : {Row{{1, 1, 1}, true}, Row{{0.99f, 1, 1}, false}, Row{{3, 0, 0}, true},
                           Row{{0, 0, 0}, false}}) {
        parent->transform().SetLocalScale(row.scale);
        world.Step();
        EXPECT_EQ(a->activeSelf(), row.visible)
            << row.scale.x << " " << row.scale.y << " " << row.scale.z;
        EXPECT_EQ(b->activeSelf(), row.visible);
    }
}

TEST(Billboard, ForwardPointsAtTheMainCamera) {
    engine::World world;
    engine::SceneObject* sign = world.CreateObject("Sign");
    sign->transform().SetPosition(engine::Vec3{1, 2, 3});
    sign->AddComponent<Billboard>();
    // A frame without a main camera must pass without turning the sign; the camera is only added
    // afterwards.
    world.Step();
    EXPECT_NEAR(sign->transform().forward().z, 1, 1e-6) << "no main camera: the rotation stays";

    engine::SceneObject* eye = world.CreateObject("Eye");
    eye->AddComponent<engine::Camera>()->isMain = true;
    eye->transform().SetPosition(engine::Vec3{4, 6, -9});
    world.Step();
    // The direction runs from the sign to the camera: (3, 4, -12) has length 13, so forward should
    // be about (0.231, 0.308, -0.923).
    const engine::Vec3 want = (engine::Vec3{4, 6, -9} - engine::Vec3{1, 2, 3}).normalized();
    const engine::Vec3 f = sign->transform().forward();
    EXPECT_NEAR(f.x, want.x, 1e-5);
    EXPECT_NEAR(f.y, want.y, 1e-5);
    EXPECT_NEAR(f.z, want.z, 1e-5);
}

TEST(ColorCorrectDebug, MarksTheReferencePositionInLocalSpace) {
    engine::World world;
    engine::SceneObject* o = world.CreateObject("Grade");
    auto* r = o->AddComponent<engine::MeshRenderer>();
    auto material = engine::Material::FromShaderName("Unlit/Color");
    material->SetVector("_RefPosition", engine::Vec4{1, 2, 3, 0});
    r->SetSharedMaterial(material);
    auto* marks = o->AddComponent<ColorCorrectDebug>();
    const auto lines = marks->GizmoLines();
    // The checks below index the three lines, so a different count has to stop the test here.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].second.z, 3);
    // The second line runs along x from 2 to 0, one unit to each side of the reference x of 1; the
    // third does the same along y, from 3 to 1 around 2.
    EXPECT_EQ(lines[1].first.x, 2);
    EXPECT_EQ(lines[1].second.x, 0);
    EXPECT_EQ(lines[2].first.y, 3);
    EXPECT_EQ(lines[2].second.y, 1);
    EXPECT_NE(engine::TypeRegistry::Find("Comment"), nullptr) << "the note is a scene type";
}

class FullScreenEffectRender : public engine::test::GpuTest {};

TEST_F(FullScreenEffectRender, TheCamerasImagePassesThroughTheMaterial) {
    if (IsSkipped()) return;
    engine::RenderPipeline::Install();
    engine::World world;
    engine::SceneObject* eye = world.CreateObject("Eye");
    auto* camera = eye->AddComponent<engine::Camera>();
    camera->backgroundColor = engine::Color{0, 0, 0, 1};
    auto target = std::make_shared<engine::RenderTexture>(16, 16, 24);
    camera->SetTargetTexture(target);
    auto* effect = eye->AddComponent<FullScreenEffect>();
    auto tint = engine::Material::FromShaderName("Unlit/Texture");
    tint->SetColor(engine::Color{0, 1, 0, 1});
    effect->material = engine::Asset<engine::Material>("tint", tint);
    // Replaces the black set above before any frame is drawn. With no objects in view the camera's
    // image is plain white, so the expected pixel is the tint itself: (1, 1, 1) times (0, 1, 0).
    camera->backgroundColor = engine::Color{1, 1, 1, 1};
    world.Step();
    const engine::Image image = target->ReadPixels();
    EXPECT_EQ(engine::test::PixelText(image, 8, 8), "(0, 255, 0, 255)")
        << "white through a green tint";
}

}  // namespace
}  // namespace korvel
