// CameraCapture: the search for the camera image and its two projection factors, and on the
// software renderer the image reaching a camera-feed material where the video-background plane
// would show it; SyncCamera's per-frame copy.
#include "korvel/tracking/camera_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/gfx/camera.h"
#include "engine/gfx/graphics.h"
#include "engine/gfx/material.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/render_pipeline.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "korvel/render/prepass_material_helper.h"
#include "korvel/tracking/sync_camera.h"
#include "platform/ar/components/ar_camera.h"
#include "platform/ar/components/video_background.h"
#include "tests/engine/gfx/gpu_env.h"

namespace korvel {
namespace {

constexpr int kBackgroundLayer = 5;

// The AR camera object (main camera, AR camera component on a synthetic source, CameraCapture);
// the AR camera makes the video-background plane below it and feeds it the camera frames.
struct ArRig {
    ArRig(engine::World& world, const std::string& source) {
        engine::SceneObject* object = world.CreateObject("ARCamera");
        camera = object->AddComponent<engine::Camera>();
        camera->isMain = true;
        camera->backgroundColor = engine::Color{0, 0, 0, 1};
        // The plane first: the AR camera makes one of its own when it finds none.
        background = world.CreateObject("Background", &object->transform())
                         ->AddComponent<platform::ar::VideoBackgroundBehaviour>();
        ar = object->AddComponent<platform::ar::ArCameraBehaviour>();
        ar->SetEnabled(false);
        ar->cameraSource = source;
        capture = object->AddComponent<CameraCapture>();
    }
    engine::MeshRenderer* planeRenderer() const {
        return background->GetComponent<engine::MeshRenderer>();
    }
    engine::MeshFilter* planeFilter() const {
        return background->GetComponent<engine::MeshFilter>();
    }
    // Replaces the plane's mesh by one `heights` view heights tall at the texture's aspect.
    void Stretch(float heights) {
        const float distance = background->distance;
        const float h =
            heights * 2 * distance * std::tan(0.5f * camera->fieldOfView * 3.14159265f / 180.0f);
        const auto& texture = background->texture();
        const float w = h * float(texture->width()) / float(texture->height());
        auto mesh = std::make_shared<engine::Mesh>();
        mesh->SetVertices({{-w / 2, -h / 2, distance},
                           {w / 2, -h / 2, distance},
                           {w / 2, h / 2, distance},
                           {-w / 2, h / 2, distance}});
        mesh->SetUVs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        mesh->SetTriangles({0, 2, 1, 0, 3, 2});
        planeFilter()->SetSharedMesh(mesh);
    }
    engine::Camera* camera = nullptr;
    platform::ar::ArCameraBehaviour* ar = nullptr;
    CameraCapture* capture = nullptr;
    platform::ar::VideoBackgroundBehaviour* background = nullptr;
};

TEST(CameraCapture, FactorsFollowTheTextureAspectAndThePlaneHeight) {
    engine::World world;
    ArRig rig(world, "synthetic:empty@1280x720");
    world.StepFrames(3);
    EXPECT_EQ(CameraCapture::CameraTexture(), nullptr) << "the AR camera is still off";
    EXPECT_EQ(CameraCapture::ProjectionX(), 0);
    EXPECT_EQ(CameraCapture::ProjectionY(), 0);

    rig.ar->SetEnabled(true);
    world.StepFrames(8);
    ASSERT_NE(CameraCapture::CameraTexture(), nullptr);
    EXPECT_EQ(CameraCapture::CameraTexture(), rig.background->texture());
    EXPECT_EQ(CameraCapture::Instance(), rig.capture);
    EXPECT_EQ(CameraCapture::ProjectionX(), -1);
    EXPECT_NEAR(CameraCapture::ProjectionY(), -1.7778f, 5e-5)
        << "the plane spans the view's height";

    // A taller plane is only seen by the next search, when the component is enabled again.
    rig.Stretch(1.5f);
    world.StepFrames(3);
    EXPECT_NEAR(CameraCapture::ProjectionY(), -1.7778f, 5e-5);
    rig.capture->SetEnabled(false);
    rig.capture->SetEnabled(true);
    world.StepFrames(8);
    EXPECT_EQ(CameraCapture::ProjectionX(), -1) << "whatever the plane's width";
    EXPECT_NEAR(CameraCapture::ProjectionY(), -1.1852f, 5e-5);
}

TEST(SyncCamera, CopiesTheParentCamerasProjectionEveryFrame) {
    engine::World world;
    engine::SceneObject* parent = world.CreateObject("Main");
    auto* from = parent->AddComponent<engine::Camera>();
    engine::SceneObject* child = world.CreateObject("Layer", &parent->transform());
    auto* to = child->AddComponent<engine::Camera>();
    child->AddComponent<SyncCamera>();
    from->orthographic = true;
    from->orthographicSize = 3;
    from->nearClipPlane = 0.05f;
    from->farClipPlane = 50;
    from->fieldOfView = 41;
    from->rect = engine::Rect{0.1f, 0.2f, 0.5f, 0.6f};
    world.Step();
    EXPECT_TRUE(to->orthographic);
    EXPECT_EQ(to->orthographicSize, 3);
    EXPECT_EQ(to->nearClipPlane, 0.05f);
    EXPECT_EQ(to->farClipPlane, 50);
    EXPECT_EQ(to->fieldOfView, 41);
    EXPECT_EQ(to->rect.width, 0.5f);
    from->fieldOfView = 70;
    world.Step();
    EXPECT_EQ(to->fieldOfView, 70) << "every frame, not once";

    engine::SceneObject* orphan = world.CreateObject("Orphan");
    auto* alone = orphan->AddComponent<engine::Camera>();
    orphan->AddComponent<SyncCamera>();
    world.Step();
    EXPECT_EQ(alone->fieldOfView, 60) << "without a parent camera nothing is copied";
}

class CameraFeedRender : public engine::test::GpuTest {};

// Bilinear sample of a texture at uv with clamped edges, as the GPU filters it.
engine::Color Sample(const engine::Texture2D& t, engine::Vec2 uv) {
    const float x = uv.x * float(t.width()) - 0.5f, y = uv.y * float(t.height()) - 0.5f;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int i, int j) {
        return t.GetPixel(std::clamp(i, 0, t.width() - 1), std::clamp(j, 0, t.height() - 1));
    };
    auto mix = [](engine::Color a, engine::Color b, float f) {
        return engine::Color{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
                             1};
    };
    return mix(mix(at(x0, y0), at(x0 + 1, y0), fx), mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), fx),
               fy);
}

// The synthetic camera frame shown through the camera-feed material of a quad that covers the
// view (the plane itself is not drawn): every pixel must show what the video-background plane
// shows there, i.e. the frame sampled where the pixel's ray meets the plane.
TEST_F(CameraFeedRender, TheFeedShowsTheCameraImageWhereThePlaneLandsOnScreen) {
    if (IsSkipped()) return;
    engine::RenderPipeline::Install();
    constexpr int kScreenW = 180, kScreenH = 320;
    engine::Graphics::SetScreenSize(kScreenW, kScreenH);
    engine::World world;
    ArRig rig(world, "synthetic:empty@320x180");
    rig.planeRenderer()->layer = kBackgroundLayer;
    rig.camera->cullingMask = ~(1 << kBackgroundLayer);

    engine::SceneObject* feed = world.CreateObject("Feed", &rig.camera->transform());
    feed->transform().SetLocalPosition(engine::Vec3{0, 0, 10});
    feed->AddComponent<engine::MeshFilter>()->SetSharedMesh(engine::Mesh::Quad(40));
    feed->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
        engine::Material::FromShaderName("Vemora/CameraFeed"));
    feed->AddComponent<PrepassMaterialHelper>();
    rig.ar->SetEnabled(true);
    world.StepFrames(10);
    ASSERT_NE(CameraCapture::CameraTexture(), nullptr);
    const engine::Texture2D& frame = *rig.background->texture();
    const engine::Image shot = engine::Graphics::ReadScreen();

    const float distance = rig.background->distance;
    const float h = 2 * distance * std::tan(0.5f * rig.camera->fieldOfView * 3.14159265f / 180.0f);
    const float w = h * float(frame.width()) / float(frame.height());
    int worst = 0;
    for (int py = 4; py < kScreenH; py += 9) {
        for (int px = 3; px < kScreenW; px += 7) {
            const engine::Vec3 onPlane = rig.camera->ScreenToWorldPoint(
                engine::Vec3{float(px) + 0.5f, float(py) + 0.5f, distance});
            const engine::Color want = Sample(frame, {onPlane.x / w + 0.5f, onPlane.y / h + 0.5f});
            const std::uint8_t* p = shot.At(px, py);
            for (int ch = 0; ch < 3; ++ch) {
                const float v = ch == 0 ? want.r : ch == 1 ? want.g : want.b;
                worst = std::max(worst, std::abs(int(p[ch]) - int(std::lround(v * 255))));
            }
        }
    }
    EXPECT_LE(worst, 3) << "largest channel difference from the plane's image";
}

}  // namespace
}  // namespace korvel
