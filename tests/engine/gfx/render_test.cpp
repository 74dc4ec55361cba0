// The render phase on the software renderer: camera mappings, reference images of a lit mesh, a
// textured quad, a post-render hook chain and a UI canvas with text, the about-to-draw callback,
// replacement shaders and particles.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/type_builder.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/graphics.h"
#include "engine/gfx/light.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/particle_system.h"
#include "engine/gfx/render_callbacks.h"
#include "engine/gfx/render_pipeline.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font.h"
#include "tests/engine/gfx/gpu_env.h"

namespace engine {

// Counts the about-to-draw calls of its renderer, per camera.
class DrawCounter : public Behaviour, public WillRenderObjectReceiver {
    KORVEL_TYPE(DrawCounter, Behaviour);
    DrawCounter() = default;
    void OnWillRenderObject() override {
        ++calls;
        // The current camera is noted during the call, so that a test can ask after the frame
        // which camera drew last.
        lastCamera = Camera::current();
    }
    int calls = 0;
    Camera* lastCamera = nullptr;
};
KORVEL_REGISTER(DrawCounter) {}

// Post-render hook that draws the source through one material into the destination.
class ShaderHook : public Behaviour, public RenderImageReceiver {
    KORVEL_TYPE(ShaderHook, Behaviour);
    ShaderHook() = default;
    void OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                       const std::shared_ptr<RenderTexture>& destination) override {
        // The material is assigned after the component is added, so tests must set it before the
        // first frame.
        Graphics::Blit(source, destination, material.get());
    }
    std::shared_ptr<Material> material;
};
KORVEL_REGISTER(ShaderHook) {}

namespace {

// A size of 64 puts the edges of the test quads on whole pixels, such as 16 and 48, so reference
// images need no partly covered pixels.
constexpr int kSize = 64;

// Gives each test its own world with one camera at the origin, drawing into a 64 x 64 target.
// Tests add objects, call Frame and compare the pixels.
class RenderTest : public test::GpuTest {
  protected:
    void SetUp() override {
        test::GpuTest::SetUp();
        // A skip in the base SetUp returns from that function only, so without this check the code
        // below would go on without a device.
        if (IsSkipped()) return;
        RenderPipeline::Install();
        world_ = std::make_unique<World>();
        target_ = std::make_shared<RenderTexture>(kSize, kSize, 24);
        camera_ = AddCamera("Camera", 0);
    }
    // The world owns the objects behind camera_, so that raw pointer must not be used after this.
    void TearDown() override { world_.reset(); }

    Camera* AddCamera(const std::string& name, float depth) {
        SceneObject* o = world_->CreateObject(name);
        Camera* c = o->AddComponent<Camera>();
        // All cameras made here share one target; their depth decides which draws later.
        c->SetTargetTexture(target_);
        // With 90 degrees and a square target, the view at distance d reaches d units to each
        // side. That keeps the expected numbers simple: at distance 2 it is 4 units wide.
        c->fieldOfView = 90;
        c->depth = depth;
        c->backgroundColor = Color{0, 0, 0, 1};
        return c;
    }
    MeshRenderer* AddQuad(const std::string& name, Vec3 position, std::shared_ptr<Material> m,
                          float size = 2.0f) {
        SceneObject* o = world_->CreateObject(name);
        o->transform().SetPosition(position);
        o->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::Quad(size));
        MeshRenderer* r = o->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(std::move(m));
        return r;
    }
    // One world step includes the render phase, so the pixels read afterwards belong to that
    // frame. Calling this also moves the simulation on.
    Image Frame() {
        world_->Step();
        return target_->ReadPixels();
    }

    std::unique_ptr<World> world_;
    std::shared_ptr<RenderTexture> target_;
    Camera* camera_ = nullptr;
};

// World-to-viewport and screen-to-ray against hand-computed cases (90 degree square camera at
// the origin looking along +z).
struct MappingCase {
    // In viewport, x and y run from 0 to 1 from the lower left corner, and z is the distance in
    // front of the camera in world units.
    const char* name;
    bool orthographic;
    Vec3 world;
    Vec3 viewport;
};

class CameraMapping : public RenderTest, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(CameraMapping, WorldToViewportAndBack) {
    const MappingCase& c = GetParam();
    camera_->orthographic = c.orthographic;
    // Half the height of the orthographic view, so 10 units are visible and x = 5 lands on the
    // right edge. The perspective cases do not depend on it.
    camera_->orthographicSize = 5;
    const Vec3 v = camera_->WorldToViewportPoint(c.world);
    EXPECT_NEAR(v.x, c.viewport.x, 1e-4f);
    EXPECT_NEAR(v.y, c.viewport.y, 1e-4f);
    EXPECT_NEAR(v.z, c.viewport.z, 1e-4f);
    // Feeds the computed point back, distance included, so the inverse mapping is tested with the
    // same cases.
    const Vec3 back = camera_->ViewportToWorldPoint(v);
    EXPECT_NEAR(Distance(back, c.world), 0.0f, 1e-3f);
    const Vec3 s = camera_->WorldToScreenPoint(c.world);
    // Screen positions are viewport positions times 64: for UpperLeft, 0.25 and 0.75 become 16 and
    // 48.
    EXPECT_NEAR(s.x, c.viewport.x * kSize, 1e-2f);
    EXPECT_NEAR(s.y, c.viewport.y * kSize, 1e-2f);
}

// UpperLeft worked out: at z = 4 the view is 8 units wide, so x = -2 gives 0.5 - 2 / 8 = 0.25 and
// y = 2 gives 0.75. For OrthoMiddle, x = 2.5 of 10 units gives 0.75 whatever the distance.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraMapping,
    ::testing::Values(MappingCase{"Centre", false, {0, 0, 5}, {0.5f, 0.5f, 5}},
                      MappingCase{"RightEdge", false, {1, 0, 1}, {1.0f, 0.5f, 1}},
                      MappingCase{"UpperLeft", false, {-2, 2, 4}, {0.25f, 0.75f, 4}},
                      MappingCase{"OrthoCorner", true, {5, -5, 3}, {1.0f, 0.0f, 3}},
                      MappingCase{"OrthoMiddle", true, {2.5f, 0, 10}, {0.75f, 0.5f, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTest, ViewportRectAndRotationShapeTheMapping) {
    camera_->rect = Rect{0.5f, 0, 0.5f, 1};                   // right half: aspect 0.5
    camera_->transform().SetRotation(Quat::Euler(0, 90, 0));  // looking along +x
    // After the turn, the point lies straight ahead at distance 3, so it is at the middle of the
    // viewport. Viewport positions are relative to the camera's rect, while screen positions count
    // from the edge of the whole target.
    const Vec3 v = camera_->WorldToViewportPoint(Vec3{3, 0, 0});
    EXPECT_NEAR(v.x, 0.5f, 1e-4f);
    EXPECT_NEAR(v.z, 3.0f, 1e-4f);
    EXPECT_NEAR(camera_->WorldToScreenPoint(Vec3{3, 0, 0}).x, 48.0f, 1e-3f);  // 32 + 0.5 * 32
    EXPECT_NEAR(Distance(camera_->forward(), Vec3{1, 0, 0}), 0.0f, 1e-5f);
}

TEST_F(RenderTest, ScreenPointToRayThroughCentreAndCorner) {
    camera_->transform().SetPosition(Vec3{1, 2, 3});
    const Ray centre = camera_->ScreenPointToRay(Vec3{32, 32, 0});
    EXPECT_NEAR(Distance(centre.direction, Vec3{0, 0, 1}), 0.0f, 1e-5f);
    // Rays start on the near plane and not at the camera, hence the added clip distance.
    EXPECT_NEAR(Distance(centre.origin, Vec3{1, 2, 3 + camera_->nearClipPlane}), 0.0f, 1e-4f);
    // The top-right corner of a 90 degree square view: direction (1, 1, 1) normalised.
    const Ray corner = camera_->ScreenPointToRay(Vec3{64, 64, 0});
    EXPECT_NEAR(Distance(corner.direction, Vec3{1, 1, 1}.normalized()), 0.0f, 1e-5f);
    camera_->orthographic = true;
    // In an orthographic view, the rays are parallel and the pixel moves the origin instead. On
    // the right edge of a square view that shift is one orthographicSize from the camera's x of 1.
    const Ray ortho = camera_->ScreenPointToRay(Vec3{64, 0, 0});
    EXPECT_NEAR(Distance(ortho.direction, Vec3{0, 0, 1}), 0.0f, 1e-5f);
    EXPECT_NEAR(ortho.origin.x, 1 + camera_->orthographicSize, 1e-4f);
}

TEST_F(RenderTest, MainCameraIsTheEnabledMarkedOne) {
    // Having a camera is not enough: until one is marked there is no main camera, and callers get
    // null.
    EXPECT_EQ(Camera::main(), nullptr);
    camera_->isMain = true;
    EXPECT_EQ(Camera::main(), camera_);
    camera_->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(RenderTest, AboutToDrawRunsOncePerDrawPerCamera) {
    Camera* second = AddCamera("Second", 1);
    MeshRenderer* r = AddQuad("Quad", {0, 0, 3}, Material::FromShaderName("Unlit/Color"));
    // The counter sits on the same object as the renderer, whose draws it is to be told about.
    DrawCounter* counter = r->sceneObject().AddComponent<DrawCounter>();
    world_->Step();
    EXPECT_EQ(counter->calls, 2);
    EXPECT_EQ(counter->lastCamera, second);  // higher depth draws later
    // Clears bit 4 alone, so the second camera skips layer 4 and still draws the others. The next
    // step adds one call, from the first camera, and 2 becomes 3.
    second->cullingMask = ~(1 << 4);
    r->layer = 4;
    world_->Step();
    EXPECT_EQ(counter->calls, 3);
    r->SetEnabled(false);
    world_->Step();
    EXPECT_EQ(counter->calls, 3);
    // Enabled again before the quad moves, so that being out of view is the one reason left for
    // the count to stay at 3.
    r->SetEnabled(true);
    r->sceneObject().transform().SetPosition(Vec3{0, 0, -5});  // behind the camera: not visible
    world_->Step();
    EXPECT_EQ(counter->calls, 3);
}

// Lambert: albedo x (ambient + intensity x cos(angle between normal and light)).
struct LitCase {
    const char* name;
    float lightYaw;  // degrees; 0 lights the quad head-on
    float intensity;
};

class LitMesh : public RenderTest, public ::testing::WithParamInterface<LitCase> {};

// The expected picture is computed per pixel from the Lambert formula, and the quad's outline
// follows from the camera: at distance 2 the view is 4 units wide, so a 2-unit quad covers 32 of
// 64 pixels, from 16 to 47.
TEST_P(LitMesh, MatchesLambertReference) {
    const LitCase& c = GetParam();
    // Ambient light is set for the whole process and not per world, so the test sets the value its
    // formula uses.
    Light::SetAmbient(Color{0.2f, 0.2f, 0.2f, 1});
    auto material = Material::FromShaderName("Lit/Diffuse");
    material->SetColor("_Color", Color{0.5f, 0.25f, 1.0f, 1});
    AddQuad("Lit", {0, 0, 2}, material, 2.0f);
    Light* light = world_->CreateObject("Sun")->AddComponent<Light>();
    light->transform().SetRotation(Quat::Euler(0, c.lightYaw, 0));
    light->intensity = c.intensity;
    const Image out = Frame();
    // The cosine is cut off at 0, so a light from behind leaves the ambient 0.2 alone instead of
    // darkening the quad.
    const float k = 0.2f + c.intensity * std::max(0.0f, std::cos(c.lightYaw * kDeg2Rad));
    // The copy only supplies the right size; the loop writes all four channels of every pixel.
    Image expected = out;  // reference: the quad covers the middle half of the view
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            std::uint8_t* p = expected.At(x, y);
            const bool inside = x >= 16 && x < 48 && y >= 16 && y < 48;
            const float rgb[3] = {0.5f * k, 0.25f * k, std::min(1.0f, 1.0f * k)};
            for (int i = 0; i < 3; ++i)
                p[i] = inside ? static_cast<std::uint8_t>(std::lround(std::min(rgb[i], 1.0f) * 255))
                              : 0;
            p[3] = 255;
        }
    // Two steps of 255 are allowed for differences between the shader's arithmetic and this one.
    EXPECT_LE(test::MaxChannelDifference(out, expected), 2) << test::PixelText(out, 32, 32);
}

// The factor k is 1.2 for HeadOn, where blue is clamped to 255; 0.2 + 0.5 = 0.7 for Sixty, where
// red is 0.35 x 255, rounded to 89; 0.6 for Dim; and 0.2 for Behind.
INSTANTIATE_TEST_SUITE_P(Cases, LitMesh,
                         ::testing::Values(LitCase{"HeadOn", 0, 1}, LitCase{"Sixty", 60, 1},
                                           LitCase{"Dim", 0, 0.4f}, LitCase{"Behind", 180, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderTest, TexturedQuadShowsEveryTexel) {
    auto texture = std::make_shared<Texture2D>(4, 4, false);
    std::vector<Color32> px(16);
    // Red rises by 16 per texel, so all 16 colours differ and a swapped or repeated texel is
    // noticed.
    for (int i = 0; i < 16; ++i)
        px[static_cast<std::size_t>(i)] = {std::uint8_t(i * 16), std::uint8_t(255 - i * 16),
                                           std::uint8_t(i % 2 * 255), 255};
    texture->SetPixels32(px);
    texture->SetFilterMode(FilterMode::Point);
    auto material = Material::FromShaderName("Unlit/Texture");
    material->SetMainTexture(texture);
    camera_->orthographic = true;
    // The view is 2 units high, the same as the quad, so each of the 4 x 4 texels covers exactly
    // 16 x 16 pixels.
    camera_->orthographicSize = 1;
    AddQuad("Picture", {0, 0, 5}, material, 2.0f);  // fills the view exactly
    const Image out = Frame();
    Image expected = out;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Pixel (20, 40) falls in column 1 and row 2, which is texel 9 with the colour (144,
            // 111, 255). Row 0 is at the bottom in both the texture and the picture.
            const Color32 c = px[static_cast<std::size_t>((y / 16) * 4 + x / 16)];
            std::uint8_t* p = expected.At(x, y);
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    EXPECT_LE(test::MaxChannelDifference(out, expected), 1);
}

TEST_F(RenderTest, PostRenderHooksChainInComponentOrder) {
    // Adding and halving do not commute, so the final grey tells which ran first.
    auto add = Shader::FromText(
        "@shader Test/Add\n@property _MainTex texture white\n@pass\n@vertex\nout vec2 v;\n"
        "void main() { v = a_UV0; gl_Position = vec4(a_Position.xy, 0.0, 1.0); }\n@fragment\n"
        "uniform sampler2D _MainTex;\nin vec2 v;\nout vec4 c;\n"
        "void main() { c = vec4(texture(_MainTex, v).rgb + 0.25, 1.0); }\n",
        "add");
    auto half = Shader::FromText(
        "@shader Test/Half\n@property _MainTex texture white\n@pass\n@vertex\nout vec2 v;\n"
        "void main() { v = a_UV0; gl_Position = vec4(a_Position.xy, 0.0, 1.0); }\n@fragment\n"
        "uniform sampler2D _MainTex;\nin vec2 v;\nout vec4 c;\n"
        "void main() { c = vec4(texture(_MainTex, v).rgb * 0.5, 1.0); }\n",
        "half");
    camera_->backgroundColor = Color{0.5f, 0.5f, 0.5f, 1};
    // The order of these two calls is what is tested: the other way round would give 0.5 x 0.5 +
    // 0.25, about 128 instead of 96.
    camera_->sceneObject().AddComponent<ShaderHook>()->material = std::make_shared<Material>(add);
    camera_->sceneObject().AddComponent<ShaderHook>()->material = std::make_shared<Material>(half);
    const Image out = Frame();
    EXPECT_EQ(test::PixelText(out, 10, 50), "(96, 96, 96, 255)");  // (0.5 + 0.25) * 0.5
    EXPECT_EQ(RenderTexture::TemporaryPoolSize() > 0, true);       // sources came from the pool
}

TEST_F(RenderTest, ReplacementShaderDrawsOnlyMatchingTags) {
    auto ripple = Material::FromShaderName("Vemora/Ripple");
    auto plain = Material::FromShaderName("Unlit/Color");
    // At distance 2 the view is 4 units wide, so x = -1 and x = 1 are centred on pixels 16 and 48,
    // the columns read below.
    AddQuad("Ripple", {-1, 0, 2}, ripple, 1.0f);
    AddQuad("Plain", {1, 0, 2}, plain, 1.0f);
    // The second argument names the tag on which an object's shader and the replacement must agree
    // for the object to be drawn.
    camera_->SetReplacementShader(Shader::Find("Vemora/RippleHeight"), "RenderType");
    const Image out = Frame();
    EXPECT_GT(out.At(16, 32)[0], 200) << "the ripple is drawn by the replacement (white centre)";
    EXPECT_EQ(test::PixelText(out, 48, 32), "(0, 0, 0, 255)") << "other tags are skipped";
    // Back with its own shader, the plain quad shows its default white where there was background
    // before.
    camera_->ResetReplacementShader();
    EXPECT_EQ(test::PixelText(Frame(), 48, 32), "(255, 255, 255, 255)");
}

TEST_F(RenderTest, UiCanvasDrawsQuadsWithGroupAlphaAndText) {
    camera_->isMain = true;
    camera_->backgroundColor = Color{0, 0, 1, 1};
    // Without a target texture the camera draws to the screen, so the screen gets the test's size
    // and is read back with ReadScreen.
    camera_->SetTargetTexture(nullptr);
    Graphics::SetScreenSize(kSize, kSize);
    UiDrawList list;
    CanvasDrawList canvas;
    UiQuad quad;
    // Corners are in screen pixels with y pointing up: lower left, upper left, upper right, lower
    // right.
    quad.corners = {Vec3{0, 0, 0}, Vec3{0, 32, 0}, Vec3{32, 32, 0}, Vec3{32, 0, 0}};
    quad.color = Color{1, 0, 0, 0.5f};  // half the group's alpha
    canvas.items.emplace_back(quad);
    auto layout = std::make_shared<TextLayout>();
    PlacedGlyph g;
    g.codePoint = U'I';
    // The origin is on the baseline, so the letter stands above y = 40, where the count below
    // looks for it.
    g.origin = Vec2{40, 40};
    g.size = 20;
    layout->glyphs.push_back(g);
    UiGlyphRun run;
    run.font = FontLibrary::Default();
    run.layout = layout;
    run.color = Color{1, 1, 0, 1};
    canvas.items.emplace_back(run);
    list.canvases.push_back(canvas);
    // The callback refers to the local list, and the source is stored outside this test, so it has
    // to be cleared before the function returns.
    RenderPipeline::SetUiSource([&list]() -> const UiDrawList* { return &list; });
    world_->Step();
    RenderPipeline::SetUiSource(nullptr);
    const Image out = Graphics::ReadScreen();
    EXPECT_EQ(test::PixelText(out, 10, 10), "(128, 0, 127, 255)");  // red at 0.5 over blue
    EXPECT_EQ(test::PixelText(out, 50, 20), "(0, 0, 255, 255)");    // nothing drawn there
    int ink = 0;  // the glyph's stem, yellow, above its baseline
    // The limits accept nearly pure yellow only, which leaves out soft edge pixels mixed with the
    // blue background.
    for (int y = 40; y < 56; ++y)
        for (int x = 38; x < 50; ++x)
            if (out.At(x, y)[0] > 200 && out.At(x, y)[1] > 200 && out.At(x, y)[2] < 60) ++ink;
    EXPECT_GT(ink, 10);
}

TEST_F(RenderTest, ParticlesFollowTheActiveFlag) {
    SceneObject* o = world_->CreateObject("Sparks");
    o->transform().SetPosition(Vec3{0, 0, 3});
    ParticleSystem* ps = o->AddComponent<ParticleSystem>();
    ps->rate = 30;
    ps->lifetime = 0.5f;
    ps->speed = 0.5f;
    ps->SetSharedMaterial(Material::FromShaderName("Particles/Additive"));
    // One second is twice the lifetime, so the first particles have already expired and births
    // balance deaths: 30 x 0.5 = 15.
    world_->StepSeconds(1.0);
    EXPECT_NEAR(ps->particleCount(), 15, 1);  // rate x lifetime once steady
    EXPECT_GT(Frame().At(32, 33)[0], 0);      // drawn just above the emitter
    o->SetActive(false);
    // The particles are gone at once, without another step.
    EXPECT_EQ(ps->particleCount(), 0);
    o->SetActive(true);
    world_->Step();
    // One step has passed, enough for at most one new particle at this rate; a larger count would
    // mean that the old ones came back.
    EXPECT_LE(ps->particleCount(), 1);
}

}  // namespace
}  // namespace engine
