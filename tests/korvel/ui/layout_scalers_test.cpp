// Layout scalers: the canvas factor, the 3D UI's fit to its camera and the anchors, first from the
// edge cases' numbers, then by headless screenshots of one page at five screen sizes, checked by
// where each named rectangle lands (test-output/layout_<W>x<H>.png in the build folder).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/gfx/camera.h"
#include "engine/gfx/graphics.h"
#include "engine/gfx/image.h"
#include "engine/gfx/material.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/host/host.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_rect.h"
#include "korvel/ui/collider_2d.h"
#include "korvel/ui/ui_canvas_ppu.h"
#include "korvel/ui/ui_canvas_scaler.h"
#include "korvel/ui/ui_position.h"
#include "korvel/ui/ui_scaler.h"

namespace korvel {
namespace {

namespace fs = std::filesystem;

// Places canvases, 3D UI and anchored objects on screens of chosen sizes and compares the
// resulting factors, sizes and positions with numbers worked out from the page size. The screen
// size lives in two static settings, one for canvases and one for graphics, and a test that sets
// it directly puts 720 x 1280 back at its end. UI objects are built inactive, configured and then
// activated, since activation is when the scalers apply their settings. The last test renders a
// page off screen, reads the picture back and finds each rectangle by its colour.
void Screen(int w, int h) {
    engine::Canvas::SetScreenSize(engine::Vec2{float(w), float(h)});
    engine::Graphics::SetScreenSize(w, h);
}

struct FactorCase {
    const char* name;
    int w, h;
    ScaleMode mode;
    float factor;
};

class CanvasFactor : public ::testing::TestWithParam<FactorCase> {};

// Shrink takes the smaller of width / 1080 and height / 1920, so the whole reference page fits;
// expand takes the larger, so the page covers the screen.
TEST_P(CanvasFactor, FitsOrCoversTheReference) {
    const FactorCase& c = GetParam();
    engine::World world;  // a new World starts from the default screen
    Screen(c.w, c.h);
    engine::SceneObject* o = world.CreateObject("UICanvas");
    // Kept inactive until mode and reference are set, because the factor is checked right after
    // activation, without a frame in between.
    o->SetActive(false);
    o->AddComponent<engine::UIRect>();
    auto* canvas = o->AddComponent<engine::Canvas>();
    auto* scaler = o->AddComponent<UICanvasScaler>();
    scaler->scaleMode = c.mode;
    scaler->referenceResolution = {1080, 1920};
    o->SetActive(true);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.factor);
    Screen(720, 1280);
}

// At 1080 x 2340 the ratios are 1 and 1.21875, so the two modes differ. At 1440 x 2560 both are
// 1.3333 and the modes agree. In landscape the ratios are 1.7778 and 0.5625, and shrink takes the
// second.
INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasFactor,
    ::testing::Values(FactorCase{"SameAspectShrink", 1440, 2560, ScaleMode::shrink, 2560.0f / 1920},
                      FactorCase{"SameAspectExpand", 1440, 2560, ScaleMode::expand, 2560.0f / 1920},
                      FactorCase{"NarrowerShrink", 1080, 2340, ScaleMode::shrink, 1.0f},
                      FactorCase{"NarrowerExpand", 1080, 2340, ScaleMode::expand, 1.21875f},
                      FactorCase{"LandscapeShrink", 1920, 1080, ScaleMode::shrink, 1080.0f / 1920}),
    [](const auto& info) { return std::string(info.param.name); });

// A scene wakes before its first frame is drawn, when the canvases still hold the default
// portrait screen: the factor follows the screen the host draws on.
TEST(CanvasScalers, FollowTheDrawnScreenBeforeTheFirstFrame) {
    engine::World world;
    // The two sizes are set separately because they must differ here. The canvas size would give a
    // factor of 1, the graphics size gives 720 / 1280 = 0.5625.
    engine::Canvas::SetScreenSize(engine::Vec2{720, 1280});
    engine::Graphics::SetScreenSize(1280, 720);
    engine::SceneObject* o = world.CreateObject("UICanvas");
    o->SetActive(false);
    o->AddComponent<engine::UIRect>();
    auto* canvas = o->AddComponent<engine::Canvas>();
    o->AddComponent<UICanvasScaler>()->referenceResolution = {720, 1280};
    o->SetActive(true);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 720.0f / 1280) << "the whole portrait page fits";
    Screen(720, 1280);
}

TEST(CanvasScalers, AZeroReferenceChangesNothingAndPixelsPerUnitGoBothWays) {
    engine::World world;
    engine::SceneObject* o = world.CreateObject("UICanvas");
    o->SetActive(false);
    o->AddComponent<engine::UIRect>();
    auto* canvas = o->AddComponent<engine::Canvas>();
    // A factor that no calculation here would produce, so any write by the scaler shows.
    canvas->SetScaleFactor(1.5f);
    // The reference resolution is left at its default, which is the zero case.
    o->AddComponent<UICanvasScaler>();
    auto* ppu = o->AddComponent<UICanvasPPU>();
    o->SetActive(true);
    EXPECT_EQ(canvas->scaleFactor(), 1.5f);
    EXPECT_EQ(ppu->referencePixelsPerUnit, 100) << "0 takes the canvas's value";
    // Moves the canvas away from the 100 the component has taken over, so that the write back can
    // be seen.
    canvas->SetReferencePixelsPerUnit(50);
    // Switching off and on makes the component apply its value again.
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_EQ(canvas->referencePixelsPerUnit(), 100) << "and from then on writes it back";
}

struct ScalerCase {
    const char* name;
    ScaleMode mode;
    bool orthographic;
    float width, height;
};

class ThreeDScaler : public ::testing::TestWithParam<ScalerCase> {};

// One direction keeps its reference length and the other follows the screen's aspect. Shrink keeps
// the width of 1080 and gets a height of 2340; expand keeps the height of 1920 and gets a width of
// 1920 x 1080 / 2340 = 886.15.
TEST_P(ThreeDScaler, ReferenceUnitsSpanTheVisibleView) {
    const ScalerCase& c = GetParam();
    Screen(1080, 2340);
    engine::World world;
    engine::SceneObject* eye = world.CreateObject("Eye");
    auto* camera = eye->AddComponent<engine::Camera>();
    camera->orthographic = c.orthographic;
    // As a child of the camera's object, the UI has a local z that is its distance from the
    // camera.
    engine::SceneObject* ui = world.CreateObject("UI", &eye->transform());
    ui->SetActive(false);
    auto* scaler = ui->AddComponent<UIScaler>();
    scaler->scaleMode = c.mode;
    scaler->referenceResolution = {1080, 1920};
    ui->SetActive(true);
    EXPECT_NEAR(scaler->Width(), c.width, 0.01f);
    EXPECT_NEAR(scaler->Height(), c.height, 0.01f);
    // The UI sits kDelta beyond the near plane. In perspective this distance also decides how much
    // is visible, so the expected height below depends on it.
    const float d = camera->nearClipPlane + UIScaler::kDelta;
    EXPECT_FLOAT_EQ(ui->transform().localPosition().z, d);
    // The visible height at the UI's distance holds exactly Height reference units.
    const float viewHeight = c.orthographic
                                 ? 2 * camera->orthographicSize
                                 : 2 * d * std::tan(camera->fieldOfView * 3.14159265f / 360);
    // The tolerance is relative, because the view height can be very small this close to the
    // camera. Dividing by 360 above halves the field of view and turns it from degrees into
    // radians in one step.
    EXPECT_NEAR(scaler->Height() * ui->transform().localScale().x, viewHeight, viewHeight * 1e-5);
    // Only x and y are scaled to the screen; depth stays as it is.
    EXPECT_EQ(ui->transform().localScale().z, 1);
    Screen(720, 1280);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ThreeDScaler,
    ::testing::Values(ScalerCase{"ShrinkPerspective", ScaleMode::shrink, false, 1080, 2340},
                      ScalerCase{"ExpandPerspective", ScaleMode::expand, false, 886.1538f, 1920},
                      ScalerCase{"ShrinkOrthographic", ScaleMode::shrink, true, 1080, 2340}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UIPositionAnchors, AnchorsToTheVisibleAreaMinusTheCollidersOffset) {
    Screen(1080, 2340);
    engine::World world;
    engine::SceneObject* eye = world.CreateObject("Eye");
    eye->AddComponent<engine::Camera>();
    engine::SceneObject* ui = world.CreateObject("UI", &eye->transform());
    ui->SetActive(false);
    auto* scaler = ui->AddComponent<UIScaler>();
    scaler->referenceResolution = {1080, 1920};
    engine::SceneObject* badge = world.CreateObject("Badge", &ui->transform());
    auto* position = badge->AddComponent<UIPosition>();
    position->horizontalAnchor = UIPosition::HorizontalAnchor::right;
    position->verticalAnchor = UIPosition::VerticalAnchor::top;
    // Negative values move the badge inwards from the right and top edges.
    position->offset = {-10, -10};
    ui->SetActive(true);
    world.Step();
    // Positions count from the centre of the view, so the right edge is at 540 and the badge at
    // 530; the top edge is at 1170 and the badge at 1160.
    EXPECT_FLOAT_EQ(badge->transform().localPosition().x, 1080 / 2.0f - 10);
    EXPECT_FLOAT_EQ(badge->transform().localPosition().y, 2340 / 2.0f - 10);
    // The badge is switched off and on around the new collider, so that its components start again
    // with the collider present.
    badge->SetActive(false);
    badge->AddComponent<Collider2D>()->offset = {2, 0};
    badge->SetActive(true);
    // Several frames show that the collider's 2 units are taken off once: 540 - 10 - 2 = 528.
    // Subtracting them in each frame would let the badge drift to the left.
    world.StepFrames(3);
    EXPECT_FLOAT_EQ(badge->transform().localPosition().x, 1080 / 2.0f - 12) << "frame after frame";
    EXPECT_FLOAT_EQ(position->offset.x, -10) << "the setting itself is not changed";

    // Zero cannot serve as a page size, so the scaler must keep the width it worked out before.
    scaler->referenceResolution = {0, 0};
    world.Step();
    EXPECT_EQ(scaler->Width(), 1080) << "a zero reference keeps the last values";
    Screen(720, 1280);
}

// The screenshot page: a canvas scaled from a 720 x 1280 design (shrink) with three centred
// rectangles, and a 3D UI under the camera with a badge 40 units in from the top-right corner.
struct Named {
    const char* name;
    // Both are in design units; the position is the rectangle's centre measured from the centre of
    // the page, with y upwards.
    engine::Vec2 position, size;
    engine::Color color;
    // Gets the bytes of one pixel, red first, and tells whether it belongs to this rectangle.
    bool (*match)(const std::uint8_t*);
};
// Each rectangle has one full channel and two empty ones. The limits of 200 and 50 tolerate small
// deviations, while no pixel can match two rectangles.
const Named kRects[] = {
    {"Title",
     {0, 500},
     {600, 120},
     {1, 0, 0, 1},
     [](const std::uint8_t* p) { return p[0] > 200 && p[1] < 50 && p[2] < 50; }},
    {"Card",
     {0, 0},
     {560, 400},
     {0, 1, 0, 1},
     [](const std::uint8_t* p) { return p[0] < 50 && p[1] > 200 && p[2] < 50; }},
    {"Button",
     {0, -500},
     {560, 100},
     {0, 0, 1, 1},
     [](const std::uint8_t* p) { return p[0] < 50 && p[1] < 50 && p[2] > 200; }},
};
// Needs red and green together, which the red and green tests above both exclude, so the badge is
// not mistaken for the title or the card.
bool Yellow(const std::uint8_t* p) {
    return p[0] > 200 && p[1] > 200 && p[2] < 50;
}

struct Box {
    // The minimums start very high and the maximums below 0, so the first matching pixel replaces
    // all four. Without a match minX stays above maxX.
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};
Box Find(const engine::Image& image, bool (*match)(const std::uint8_t*)) {
    Box b;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (match(image.At(x, y))) {
                // The maximum is stored one past the pixel, so the difference is a width: a single
                // match in column 7 gives 7 to 8.
                b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x + 1);
                b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y + 1);
            }
    return b;
}

class LayoutScreenshots : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(LayoutScreenshots, TheSameLayoutScaledAndAnchored) {
    const auto [w, h] = GetParam();
    const fs::path out = fs::path(KORVEL_BINARY_DIR) / "test-output";
    fs::create_directories(out);
    const fs::path shot = out / ("layout_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    // A picture left by an earlier run would otherwise satisfy the existence check below.
    fs::remove(shot);
    engine::host::HostOptions options;
    options.headless = true;
    options.width = w;
    options.height = h;
    options.screenshots.push_back({0.0, shot.string()});
    std::string error;
    auto host = engine::host::Host::Create(options, error);
    // A machine that cannot create the host skips the test instead of failing it.
    if (!host) GTEST_SKIP() << "headless EGL is not available: " << error;
    // Declared after the host, so it is destroyed before the host it is attached to.
    engine::World world;
    host->Attach(world);

    engine::SceneObject* eye = world.CreateObject("Eye");
    auto* camera = eye->AddComponent<engine::Camera>();
    camera->isMain = true;
    // Black matches none of the colour tests, so the background cannot widen a box.
    camera->backgroundColor = engine::Color{0, 0, 0, 1};
    engine::SceneObject* ui = world.CreateObject("UI3D", &eye->transform());
    ui->SetActive(false);
    auto* scaler = ui->AddComponent<UIScaler>();
    scaler->referenceResolution = {720, 1280};
    engine::SceneObject* badge = world.CreateObject("Badge", &ui->transform());
    // The quad has side 1, so this scale makes the badge 60 reference units wide and high.
    badge->transform().SetLocalScale(engine::Vec3{60, 60, 1});
    badge->AddComponent<engine::MeshFilter>()->SetSharedMesh(engine::Mesh::Quad(1));
    // An unlit shader keeps the colour independent of lights, which the colour limits rely on.
    auto yellow = engine::Material::FromShaderName("Unlit/Color");
    yellow->SetColor(engine::Color{1, 1, 0, 1});
    badge->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(yellow);
    auto* anchor = badge->AddComponent<UIPosition>();
    anchor->horizontalAnchor = UIPosition::HorizontalAnchor::right;
    anchor->verticalAnchor = UIPosition::VerticalAnchor::top;
    anchor->offset = {-40, -40};
    ui->SetActive(true);

    engine::SceneObject* canvasObject = world.CreateObject("UICanvas");
    canvasObject->SetActive(false);
    canvasObject->AddComponent<engine::UIRect>();
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    auto* canvasScaler = canvasObject->AddComponent<UICanvasScaler>();
    canvasScaler->referenceResolution = {720, 1280};
    for (const Named& r : kRects) {
        engine::SceneObject* o = world.CreateObject(r.name, &canvasObject->transform());
        // The pairs of 0.5 all refer to the middle, so the position is the offset between the two
        // centres.
        o->AddComponent<engine::UIRect>()->SetLayout(
            {{0.5f, 0.5f}, {0.5f, 0.5f}, r.position, r.size, {0.5f, 0.5f}});
        o->AddComponent<engine::UIImage>()->SetColor(r.color);
    }
    canvasObject->SetActive(true);
    world.StepFrames(2);
    ASSERT_TRUE(fs::exists(shot));
    engine::Image image;
    ASSERT_TRUE(engine::LoadImageFile(shot.string(), image, error)) << error;
    ASSERT_EQ(image.width, w);

    // Shrink: the whole 720 x 1280 design is visible, centred.
    const float k = std::min(w / 720.0f, h / 1280.0f);
    // At 1440 x 3120 the width decides, with 2 against 2.4375; at 1280 x 720 the height does, with
    // 0.5625.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), k);
    for (const Named& r : kRects) {
        const Box b = Find(image, r.match);
        // Adding a positive y raises the row number, so image rows count from the bottom. At 720 x
        // 1280 the title is centred at row 640 + 500 = 1140 and covers rows 1080 to 1200.
        const float cx = w / 2.0f + r.position.x * k, cy = h / 2.0f + r.position.y * k;
        // Edges may fall inside a pixel: at 1280 x 720 the title runs from 471.25 to 808.75. The
        // tolerance of 1.5 pixels allows for that.
        EXPECT_NEAR(b.minX, cx - r.size.x * k / 2, 1.5) << r.name;
        EXPECT_NEAR(b.maxX, cx + r.size.x * k / 2, 1.5) << r.name;
        EXPECT_NEAR(b.minY, cy - r.size.y * k / 2, 1.5) << r.name;
        EXPECT_NEAR(b.maxY, cy + r.size.y * k / 2, 1.5) << r.name;
    }
    // The badge: 40 reference units in from the top-right corner of the whole screen, 60 across.
    const float perUnit = h / scaler->Height();
    // One unit must have the same length in pixels both ways, or the badge would be stretched.
    EXPECT_NEAR(perUnit, w / scaler->Width(), 1e-3);
    const Box b = Find(image, Yellow);
    // At 1280 x 720 a unit is 0.5625 pixels, so the centre lies at 1280 - 22.5 = 1257.5. The badge
    // reaches 30 units from its centre, so it stays 10 units clear of the edges and is measured
    // whole.
    EXPECT_NEAR((b.minX + b.maxX) / 2.0f, w - 40 * perUnit, 1.5) << "badge";
    EXPECT_NEAR((b.minY + b.maxY) / 2.0f, h - 40 * perUnit, 1.5) << "badge";
    // Both edges can be off by part of a pixel, hence the slightly larger tolerance.
    EXPECT_NEAR(b.maxX - b.minX, 60 * perUnit, 2.0) << "badge";
}

// The sizes cover the design itself (factor 1), the same aspect enlarged (1.5), a narrower screen
// (2), a wider one (1.6) and landscape (0.5625).
INSTANTIATE_TEST_SUITE_P(Sizes, LayoutScreenshots,
                         ::testing::Values(std::pair{720, 1280}, std::pair{1080, 1920},
                                           std::pair{1440, 3120}, std::pair{1536, 2048},
                                           std::pair{1280, 720}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace korvel
