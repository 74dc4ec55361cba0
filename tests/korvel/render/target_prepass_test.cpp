// The prepass on the software renderer: a known pattern rendered by the prepass camera arrives in
// PrepassRender unchanged and in PrepassBlurred blurred as the blur shader's kernel says (mean
// kept, mirror-symmetric), the binders hand the textures to their materials as they draw, and a
// missing shader property is reported once.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/core/log.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/material.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/render_pipeline.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "korvel/render/prepass_debug_view.h"
#include "korvel/render/target_material_helper.h"
#include "korvel/render/target_prepass_camera.h"
#include "tests/engine/gfx/gpu_env.h"

namespace korvel {
namespace {

// Renders a white stripe through the prepass camera and compares the resulting textures with
// values worked out on the CPU. MakePrepass builds the camera and the stripe, the frames are
// stepped, and Row reads one line of pixels back as numbers from 0 to 1. The sharp and blurred
// textures are reached through static accessors of TargetPrepassCamera, so they are asked for only
// after a prepass camera has been enabled. Further tests add a second camera that sees layer 0 but
// not the stripe's layer, and check what the binding components put into their materials.
constexpr int kSize = 64;
// Used as a bit position: the prepass camera's mask is 1 << 3 = 8, while the eye cameras with mask
// 1 see only layer 0, so the stripe reaches their pictures only by way of the prepass texture.
constexpr int kStripeLayer = 3;
// The blur shader's weights for offsets 0..4 (9 taps, sigma 2 texels).
constexpr std::array<double, 5> kShaderWeights = {0.2041637, 0.1801738, 0.1238315, 0.0662822,
                                                  0.0276306};

class TargetPrepassTest : public engine::test::GpuTest {
  protected:
    // A skip in the base SetUp only returns from the base, so it is checked again here before
    // anything touches the pipeline. On a skip the world stays null, which is why each test checks
    // before using it.
    void SetUp() override {
        engine::test::GpuTest::SetUp();
        if (IsSkipped()) return;
        engine::RenderPipeline::Install();
        world = std::make_unique<engine::World>();
    }
    // Destroys the world and its components here, while the fixture and its GPU base are still
    // alive, rather than leaving it to member destruction.
    void TearDown() override { world.reset(); }

    // A prepass camera over an 8-pixel white stripe (columns 28..35) on black.
    TargetPrepassCamera* MakePrepass(int iterations) {
        engine::SceneObject* o = world->CreateObject("Prepass");
        o->SetActive(false);  // settings first: enabling creates the textures
        o->transform().SetPosition(engine::Vec3{0, 0, -10});
        auto* camera = o->AddComponent<engine::Camera>();
        camera->orthographic = true;
        // The orthographic size is half the visible height: 32 units up and 32 down cover the 64
        // pixels, which makes world units and columns interchangeable in the tests.
        camera->orthographicSize = kSize / 2.0f;  // one unit per pixel
        camera->backgroundColor = engine::Color{0, 0, 0, 1};
        camera->cullingMask = 1 << kStripeLayer;
        auto* prepass = o->AddComponent<TargetPrepassCamera>();
        prepass->size = kSize;
        prepass->blurIterations = iterations;
        o->SetActive(true);

        engine::SceneObject* stripe = world->CreateObject("Stripe");
        // Centred on x = 0 the stripe covers -4 to 4, which is columns 32 - 4 = 28 up to 35. Its
        // height of 200 goes far past the 64 visible units, so every row is the same and the
        // vertical blur has nothing to change.
        stripe->transform().SetLocalScale(engine::Vec3{8, 200, 1});
        stripe->AddComponent<engine::MeshFilter>()->SetSharedMesh(engine::Mesh::Quad(1));
        auto* r = stripe->AddComponent<engine::MeshRenderer>();
        r->layer = kStripeLayer;
        r->SetSharedMaterial(engine::Material::FromShaderName("Unlit/Color"));
        return prepass;
    }
    // Red channel of one row of a texture (0..1).
    static std::vector<double> Row(const std::shared_ptr<engine::RenderTexture>& t, int y) {
        // Reads the whole picture back for one row; the bytes are divided by 255 so that full
        // white is exactly 1.0 and can be compared for equality.
        const engine::Image image = t->ReadPixels();
        std::vector<double> row;
        for (int x = 0; x < image.width; ++x) row.push_back(image.At(x, y)[0] / 255.0);
        return row;
    }
    std::unique_ptr<engine::World> world;
};

TEST_F(TargetPrepassTest, OneIterationBlursTheStripeByTheShadersKernel) {
    if (IsSkipped()) return;
    MakePrepass(1);
    world->StepFrames(2);
    ASSERT_NE(TargetPrepassCamera::PrepassRender(), nullptr);
    EXPECT_EQ(TargetPrepassCamera::PrepassRender()->width(), kSize);
    EXPECT_EQ(TargetPrepassCamera::PrepassBlurred()->name(), "PrepassBlurred");

    // The sharp row is checked exactly first, because it is also the input from which the expected
    // blur is computed below.
    const std::vector<double> sharp = Row(TargetPrepassCamera::PrepassRender(), kSize / 2);
    for (int x = 0; x < kSize; ++x)
        EXPECT_EQ(sharp[x], x >= 28 && x <= 35 ? 1.0 : 0.0) << "column " << x;

    // Reference: the horizontal pass over the stripe (clamped edges); the vertical pass over a
    // picture that is the same in every row changes nothing.
    const std::vector<double> blurred = Row(TargetPrepassCamera::PrepassBlurred(), kSize / 2);
    double sumSharp = 0, sumBlurred = 0;
    for (int x = 0; x < kSize; ++x) {
        double want = 0;
        // Column 26 as an example: only k = 2, 3 and 4 reach the stripe at 28, 29 and 30, so the
        // expected value is 0.1238 + 0.0663 + 0.0276 = about 0.218. The clamp repeats the edge
        // column where a tap would fall outside the row.
        for (int k = -4; k <= 4; ++k)
            want += kShaderWeights[std::abs(k)] * sharp[std::clamp(x + k, 0, kSize - 1)];
        // The result went through 8-bit pixels, so a deviation of up to two and a half steps of
        // 1/255 is accepted.
        EXPECT_NEAR(blurred[x], want, 2.5 / 255) << "column " << x;
        // The stripe mirrors onto itself, 63 - 28 = 35, so an uneven result would point to a
        // kernel shifted to one side.
        EXPECT_NEAR(blurred[x], blurred[kSize - 1 - x], 1.5 / 255) << "mirror of column " << x;
        sumSharp += sharp[x];
        sumBlurred += blurred[x];
    }
    // The nine weights add up to 1 and the blurred stripe ends at columns 24 and 39, well inside
    // the picture, so no light is lost at the edges and the mean stays at 8 / 64 = 0.125.
    EXPECT_NEAR(sumBlurred / kSize, sumSharp / kSize, 0.5 / 255) << "the blur keeps the mean";
    // Of the nine taps around column 31 only the one at 27 is black, which gives about 1 - 0.0276
    // = 0.972. The bound of 0.99 therefore fails if the blur was not run at all.
    EXPECT_LT(blurred[31], 0.99) << "the stripe's middle is no longer full white";
    EXPECT_GT(blurred[26], 0.05) << "light spread beside the stripe";
}

TEST_F(TargetPrepassTest, NoIterationsLeaveTheBlurredCopyEqualToTheRender) {
    if (IsSkipped()) return;
    MakePrepass(0);
    world->StepFrames(2);
    const engine::Image sharp = TargetPrepassCamera::PrepassRender()->ReadPixels();
    const engine::Image blurred = TargetPrepassCamera::PrepassBlurred()->ReadPixels();
    // Zero tolerance: without a blur pass the second texture must be a plain copy, with no
    // filtering or rounding on the way.
    EXPECT_EQ(engine::test::MaxChannelDifference(sharp, blurred), 0);
}

TEST_F(TargetPrepassTest, BindersHandTheTexturesToTheirOwnMaterialsAsTheyDraw) {
    if (IsSkipped()) return;
    MakePrepass(1);
    engine::SceneObject* eye = world->CreateObject("Eye");
    auto* camera = eye->AddComponent<engine::Camera>();
    camera->isMain = true;
    camera->cullingMask = 1;
    camera->SetTargetTexture(std::make_shared<engine::RenderTexture>(32, 32, 24));
    // Puts a quad 5 units in front of the eye camera, which stands at the origin. It has to be in
    // view because the binders set their textures as the quad is drawn.
    auto quad = [&](const std::string& name, const std::string& shader) {
        engine::SceneObject* o = world->CreateObject(name);
        o->transform().SetPosition(engine::Vec3{0, 0, 5});
        o->AddComponent<engine::MeshFilter>()->SetSharedMesh(engine::Mesh::Quad(1));
        auto* r = o->AddComponent<engine::MeshRenderer>();
        r->SetSharedMaterial(engine::Material::FromShaderName(shader));
        return o;
    };
    engine::SceneObject* label = quad("Label", "Vemora/Label");
    label->AddComponent<TargetMaterialHelper>();
    // Kept from before the first frame, to show later that the binder wrote to the renderer's own
    // copy and left this one without the texture.
    const auto shared = label->GetComponent<engine::MeshRenderer>()->sharedMaterial();
    engine::SceneObject* debug = quad("Debug", "Unlit/Texture");
    auto* view = debug->AddComponent<PrepassDebugView>();
    world->StepFrames(2);

    auto* labelRenderer = label->GetComponent<engine::MeshRenderer>();
    EXPECT_EQ(labelRenderer->material()->GetTexture("_VideoTex"),
              TargetPrepassCamera::PrepassBlurred());
    EXPECT_NE(labelRenderer->material(), shared);
    EXPECT_EQ(shared->GetTexture("_VideoTex"), nullptr) << "the shared material stays as it was";

    struct Row {
        PrepassDebugView::DisplayBuffer buffer;
        std::shared_ptr<engine::Texture> expected;
    };
    // The order matters: Camera comes after PrepassBlurred, so its null shows that the earlier
    // texture is taken out again and not merely left unset. The value 7 has to end the same way.
    // The expected pointers are read once before the loop, so the prepass must also keep its
    // texture objects from frame to frame.
    for (const Row& row :
         {Row{PrepassDebugView::DisplayBuffer::Prepass, TargetPrepassCamera::PrepassRender()},
          Row{PrepassDebugView::DisplayBuffer::PrepassBlurred,
              TargetPrepassCamera::PrepassBlurred()},
          Row{PrepassDebugView::DisplayBuffer::Camera, nullptr},
          Row{static_cast<PrepassDebugView::DisplayBuffer>(7), nullptr}}) {
        view->displayBuffer = row.buffer;
        // The new choice reaches the material only when the quad is drawn, so each row needs a
        // frame of its own.
        world->Step();
        EXPECT_EQ(debug->GetComponent<engine::MeshRenderer>()->material()->GetTexture("_MainTex"),
                  row.expected)
            << "display buffer " << static_cast<int>(row.buffer);
    }
}

// The copies wait for the first read: frames nobody reads skip them, a read shows the latest
// render, and a binder that reads while another camera collects its renderers leaves that
// camera drawing into its own target.
TEST_F(TargetPrepassTest, AReadWhileAnotherCameraDrawsShowsTheLatestRenderInThatCamera) {
    if (IsSkipped()) return;
    MakePrepass(0);
    engine::SceneObject* stripe = world->Find("Stripe");
    ASSERT_NE(stripe, nullptr);
    engine::SceneObject* eye = world->CreateObject("Eye");
    // Screen is a child of this object, so its PrepassDebugView sleeps too and nobody reads the
    // prepass during the first frames.
    eye->SetActive(false);
    auto* camera = eye->AddComponent<engine::Camera>();
    camera->orthographic = true;
    camera->orthographicSize = kSize / 2.0f;
    camera->cullingMask = 1;
    const auto eyeImage = std::make_shared<engine::RenderTexture>(kSize, kSize, 24);
    camera->SetTargetTexture(eyeImage);
    engine::SceneObject* screen = world->CreateObject("Screen", &eye->transform());
    screen->transform().SetLocalPosition(engine::Vec3{0, 0, 5});
    // The eye camera shows 64 units over 64 pixels and the screen quad is 64 units wide, so each
    // texture column lands on the same column of the eye's image.
    screen->transform().SetLocalScale(engine::Vec3{kSize, kSize, 1});
    screen->AddComponent<engine::MeshFilter>()->SetSharedMesh(engine::Mesh::Quad(1));
    screen->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
        engine::Material::FromShaderName("Unlit/Texture"));
    screen->AddComponent<PrepassDebugView>()->displayBuffer =
        PrepassDebugView::DisplayBuffer::Prepass;

    world->StepFrames(2);  // read by nobody: the stripe in the middle
    // Sixteen units left moves columns 28..35 to 12..19. A copy left over from the earlier frames
    // would still show the old columns.
    stripe->transform().SetPosition(engine::Vec3{-16, 0, 0});
    world->Step();  // read by nobody either: the stripe moved left
    eye->SetActive(true);
    world->Step();

    const std::vector<double> prepass = Row(TargetPrepassCamera::PrepassRender(), kSize / 2);
    for (int x = 0; x < kSize; ++x)
        EXPECT_EQ(prepass[x], x >= 12 && x <= 19 ? 1.0 : 0.0) << "column " << x;
    // Drawn during the frame in which the copy was made on demand. If that copy had left another
    // render target bound, the eye's own image would not hold the stripe at these columns.
    const std::vector<double> seen = Row(eyeImage, kSize / 2);
    for (int x = 0; x < kSize; ++x)
        EXPECT_NEAR(seen[x], prepass[x], 1.5 / 255) << "the eye camera's column " << x;
}

TEST_F(TargetPrepassTest, AMissingShaderPropertyIsReportedOnceAndTheFrameGoesOn) {
    if (IsSkipped()) return;
    MakePrepass(1);
    engine::SceneObject* eye = world->CreateObject("Eye");
    // A camera has to draw the plain quad, since the binder looks for the property only when its
    // renderer is drawn.
    eye->AddComponent<engine::Camera>()->SetTargetTexture(
        std::make_shared<engine::RenderTexture>(16, 16, 24));
    engine::SceneObject* o = world->CreateObject("Plain");
    o->transform().SetPosition(engine::Vec3{0, 0, 5});
    o->AddComponent<engine::MeshFilter>()->SetSharedMesh(engine::Mesh::Quad(1));
    o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(
        engine::Material::FromShaderName("Unlit/Color"));
    o->AddComponent<TargetMaterialHelper>();
    engine::ScopedLogCapture log;
    // Four frames with the same missing property give one warning, so the report must be
    // remembered and not repeated with each draw.
    world->StepFrames(4);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "has no property _VideoTex"), 1u);
    EXPECT_TRUE(log.Contains("Unlit/Color")) << "the message names the shader";
}

}  // namespace
}  // namespace korvel
