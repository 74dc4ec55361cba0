// The label effects together on the software renderer: a label band on the bottle's cone,
// textured with a label's blurred copy over the blurred prepass, drawn over a synthetic camera
// frame. Writes test-output/label_band_over_camera.png in the build folder.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/gfx/camera.h"
#include "engine/gfx/graphics.h"
#include "engine/gfx/image.h"
#include "engine/gfx/material.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/render_pipeline.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "korvel/render/blur_mipmap.h"
#include "korvel/render/label_mesh.h"
#include "korvel/render/prepass_material_helper.h"
#include "korvel/render/target_material_helper.h"
#include "korvel/render/target_prepass_camera.h"
#include "korvel/tracking/camera_capture.h"
#include "platform/ar/components/ar_camera.h"
#include "platform/ar/components/video_background.h"
#include "tests/engine/gfx/gpu_env.h"

namespace korvel {
namespace {

constexpr int kW = 240, kH = 320;
constexpr int kBandLayer = 1;
constexpr int kPrepassLayer = 4;

class LabelBandScreenshot : public engine::test::GpuTest {};

TEST_F(LabelBandScreenshot, TheBandShowsTheLabelOverTheCameraFrame) {
    if (IsSkipped()) return;
    engine::RenderPipeline::Install();
    engine::Graphics::SetScreenSize(kW, kH);
    engine::World world;

    engine::SceneObject* arObject = world.CreateObject("ARCamera");
    auto* camera = arObject->AddComponent<engine::Camera>();
    camera->isMain = true;
    camera->cullingMask = ~(1 << kPrepassLayer);
    world.CreateObject("Background", &arObject->transform())
        ->AddComponent<platform::ar::VideoBackgroundBehaviour>();
    arObject->SetActive(false);  // the camera source is set before the AR camera starts
    auto* ar = arObject->AddComponent<platform::ar::ArCameraBehaviour>();
    ar->cameraSource = "synthetic:empty@320x240";
    arObject->AddComponent<CameraCapture>();
    arObject->SetActive(true);

    // The prepass camera sees the camera image through the feed material, blurred for the band.
    engine::SceneObject* prepassObject = world.CreateObject("Prepass", &arObject->transform());
    prepassObject->SetActive(false);
    auto* prepassCamera = prepassObject->AddComponent<engine::Camera>();
    prepassCamera->cullingMask = 1 << kPrepassLayer;
    auto* prepass = prepassObject->AddComponent<TargetPrepassCamera>();
    prepass->size = 64;
    prepassObject->SetActive(true);
    engine::SceneObject* feed = world.CreateObject("Feed", &arObject->transform());
    feed->transform().SetLocalPosition(engine::Vec3{0, 0, 5});
    feed->AddComponent<engine::MeshFilter>()->SetSharedMesh(engine::Mesh::Quad(20));
    auto* feedRenderer = feed->AddComponent<engine::MeshRenderer>();
    feedRenderer->layer = kPrepassLayer;
    feedRenderer->SetSharedMaterial(engine::Material::FromShaderName("Vemora/CameraFeed"));
    feed->AddComponent<PrepassMaterialHelper>();

    // The band: 8 cm of arc on a 10 cm radius, 10 cm tall, its axis 40 cm in front of the camera.
    engine::SceneObject* band = world.CreateObject("LabelBand");
    band->SetActive(false);
    band->transform().SetPosition(engine::Vec3{0, 0, 0.4f});
    band->transform().SetLocalEulerAngles(
        engine::Vec3{0, 180, 0});  // the label's middle faces the camera
    band->AddComponent<engine::MeshFilter>();
    auto* bandRenderer = band->AddComponent<engine::MeshRenderer>();
    bandRenderer->layer = kBandLayer;
    bandRenderer->SetSharedMaterial(engine::Material::FromShaderName("Vemora/Label"));
    auto* mesh = band->AddComponent<LabelMesh>();
    mesh->topWidth = mesh->bottomWidth = 0.08f;
    mesh->topRadius = mesh->bottomRadius = 0.1f;
    mesh->height = 0.1f;
    mesh->nDivisions = 16;
    band->AddComponent<TargetMaterialHelper>();
    auto* blur = band->AddComponent<BlurMipmap>();
    auto art = engine::Texture2D::Load("Labels/merlot");
    ASSERT_NE(art, nullptr);
    blur->source = engine::Asset<engine::Texture>("Labels/merlot", art);

    world.StepFrames(8);
    ar->SetEnabled(false);  // the synthetic sequence moves: keep its last frame for the comparison
    world.Step();
    const engine::Image without = engine::Graphics::ReadScreen();
    band->SetActive(true);
    world.StepFrames(2);
    const engine::Image with = engine::Graphics::ReadScreen();

    const std::filesystem::path out = std::filesystem::path(KORVEL_BINARY_DIR) / "test-output";
    std::filesystem::create_directories(out);
    std::string error;
    ASSERT_TRUE(engine::SavePng((out / "label_band_over_camera.png").string(), with, error))
        << error;

    ASSERT_NE(bandRenderer->material()->GetTexture("_VideoTex"), nullptr) << "the blurred prepass";
    auto copy = bandRenderer->material()->GetTexture("_LabelTex");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "blurry_merlot");

    // The band's outline on screen, from its mesh: everything outside shows the camera frame
    // unchanged, the middle shows the label's blurred art.
    const auto bandMesh = band->GetComponent<engine::MeshFilter>()->sharedMesh();
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const engine::Vec3& v : bandMesh->vertices()) {
        const engine::Vec3 s = camera->WorldToScreenPoint(band->transform().TransformPoint(v));
        minX = std::min(minX, s.x), maxX = std::max(maxX, s.x);
        minY = std::min(minY, s.y), maxY = std::max(maxY, s.y);
    }
    ASSERT_GT(maxX - minX, 20);
    int outsideChanged = 0, outside = 0;
    for (int y = 0; y < kH; y += 3) {
        for (int x = 0; x < kW; x += 3) {
            if (x > minX - 2 && x < maxX + 2 && y > minY - 2 && y < maxY + 2) continue;
            ++outside;
            if (engine::test::MaxChannelDifference(
                    engine::Image{1, 1, {without.At(x, y), without.At(x, y) + 4}},
                    engine::Image{1, 1, {with.At(x, y), with.At(x, y) + 4}}) > 1)
                ++outsideChanged;
        }
    }
    EXPECT_GT(outside, 1000);
    EXPECT_EQ(outsideChanged, 0) << "the camera frame outside the band";

    const auto* texture = dynamic_cast<const engine::Texture2D*>(copy.get());
    ASSERT_NE(texture, nullptr);
    // The middle half of the band, seen nearly flat, against the middle half of the art: their
    // mean colours (the GPU samples a smaller mip level than the texture's own pixels).
    double got[3] = {0, 0, 0}, want[3] = {0, 0, 0};
    int pixels = 0, texels = 0;
    const float bw = maxX - minX, bh = maxY - minY;
    for (int y = static_cast<int>(minY + bh / 4); y < static_cast<int>(maxY - bh / 4); ++y)
        for (int x = static_cast<int>(minX + bw / 4); x < static_cast<int>(maxX - bw / 4);
             ++x, ++pixels)
            for (int ch = 0; ch < 3; ++ch) got[ch] += with.At(x, y)[ch] / 255.0;
    for (int y = texture->height() / 4; y < texture->height() * 3 / 4; ++y)
        for (int x = texture->width() / 4; x < texture->width() * 3 / 4; ++x, ++texels) {
            const engine::Color c = texture->GetPixel(x, y);
            want[0] += c.r, want[1] += c.g, want[2] += c.b;
        }
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_NEAR(got[ch] / pixels, want[ch] / texels, 8.0 / 255) << "mean of channel " << ch;
    const int cx = static_cast<int>((minX + maxX) / 2), cy = static_cast<int>((minY + maxY) / 2);
    const std::uint8_t* p = with.At(cx, cy);
    EXPECT_GT(engine::test::MaxChannelDifference(
                  engine::Image{1, 1, {without.At(cx, cy), without.At(cx, cy) + 4}},
                  engine::Image{1, 1, {p, p + 4}}),
              10)
        << "the band covers the frame there";
}

}  // namespace
}  // namespace korvel
