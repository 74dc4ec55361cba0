// The UI through the rendering host: a scene with a canvas, an image, a text and a button, run
// headless at a screen size other than the default, drawn into a screenshot and tapped through
// engine input; camera canvases see their Camera's view.
#include "engine/gfx/ui_bridge.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/type_builder.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/graphics.h"
#include "engine/gfx/image.h"
#include "engine/host/host.h"
#include "engine/input/input.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_math.h"
#include "engine/ui/ui_rect.h"
#include "tests/support/gpu.h"
#include "tests/support/modules.h"

namespace engine {

// Counts the clicks a button's scene-wired event delivers.
class ClickCounter : public Behaviour {
    KORVEL_TYPE(ClickCounter, Behaviour);
    ClickCounter() = default;
    void Count() { ++clicks; }
    int clicks = 0;
};
// The scene's onClick entry gives the component and the operation as strings, so Count has to be
// registered under its name to be reached from there.
KORVEL_REGISTER(ClickCounter) {
    KORVEL_OP(Count);
}
// The scene names this type only as text, so the install hook touches it from C++.
KORVEL_TEST_INSTALL([] { ClickCounter::StaticType(); });

namespace {

namespace fs = std::filesystem;

// 320 x 480 screen: the canvas centre is (160, 240). A red image left of the centre, a white
// text right of it, a blue button below.
constexpr const char* kScene = R"({
  "objects": [
    {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
    {"name": "Clicks", "components": [{"type": "ClickCounter"}]},
    {"name": "UICanvas", "transform": {"type": "UIRect"},
     "components": [{"type": "Canvas"}],
     "children": [
       {"name": "Swatch",
        "transform": {"type": "UIRect", "anchoredPosition": [-80, 60], "sizeDelta": [100, 100]},
        "components": [{"type": "UIImage", "color": [1, 0, 0, 1]}]},
       {"name": "Label",
        "transform": {"type": "UIRect", "anchoredPosition": [80, 60], "sizeDelta": [120, 100]},
        "components": [{"type": "Text", "text": "II", "fontSize": 80, "alignment": 4,
                        "color": [1, 1, 1, 1]}]},
       {"name": "Press",
        "transform": {"type": "UIRect", "anchoredPosition": [0, -120], "sizeDelta": [200, 60]},
        "components": [{"type": "UIImage", "color": [0, 0, 1, 1]},
                       {"type": "Button",
                        "onClick": [{"target": "/Clicks", "component": "ClickCounter",
                                     "operation": "Count"}]}]}
     ]}
  ]
})";

// Gives each test a headless host of 320 x 480 with one screenshot requested; the test attaches a
// World of its own.
class UiBridgeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        shot_ =
            fs::temp_directory_path() / ("korvel-ui-bridge-" + std::to_string(::getpid()) + ".png");
        host::HostOptions options;
        options.headless = true;
        options.width = 320;
        options.height = 480;
        // Due at time 0, so the first step of an attached world is enough to write it.
        options.screenshots.push_back({0.0, shot_.string()});
        std::string error;
        host_ = host::Host::Create(options, error);
        if (!host_) KORVEL_NO_GPU(error);
    }
    void TearDown() override {
        std::error_code ec;
        // The camera test never steps its world and may leave no file; this overload reports
        // failure through ec and does not throw.
        fs::remove(shot_, ec);
    }

    fs::path shot_;
    std::unique_ptr<host::Host> host_;
};

// Counts the matching pixels of a half-open rectangle: x0 and y0 are inside, x1 and y1 are not.
// From (35, 255) to (125, 345) that is 90 x 90 = 8100 pixels. The bounds must lie within the
// image, as they are not clamped here.
int Count(const Image& image, int x0, int y0, int x1, int y1, bool (*match)(const std::uint8_t*)) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += match(image.At(x, y)) ? 1 : 0;
    return n;
}

TEST_F(UiBridgeTest, HeadlessScreenshotShowsTheCanvasAndATapReachesTheButton) {
    World world;
    host_->Attach(world);
    ASSERT_TRUE(SceneLoader::LoadText(world, kScene, "ui.json"));
    // The size has to be right straight after the load, before any step has run.
    EXPECT_EQ(Canvas::ScreenSize(), (Vec2{320, 480})) << "canvases lay out at the host's size";
    world.Step();
    ASSERT_TRUE(fs::exists(shot_));
    Image image;
    std::string error;
    ASSERT_TRUE(LoadImageFile(shot_.string(), image, error)) << error;
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 480);

    // The swatch spans x 30..130, y 250..350 (origin bottom-left).
    auto red = [](const std::uint8_t* p) { return p[0] > 200 && p[1] < 40 && p[2] < 40; };
    auto white = [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    auto blue = [](const std::uint8_t* p) { return p[0] < 40 && p[1] < 40 && p[2] > 200; };
    // Sampling 5 px inside each edge keeps the border pixels out of the count; within that area a
    // single wrong pixel fails the test.
    EXPECT_EQ(Count(image, 35, 255, 125, 345, red), 90 * 90) << "the image fills its rectangle";
    EXPECT_EQ(Count(image, 0, 0, 25, 480, red), 0) << "and nothing outside it";
    // The label's rectangle is centred on (240, 300) and spans x 180..300, y 250..350. How many
    // pixels the glyphs cover depends on the font, so only a lower bound is checked.
    EXPECT_GT(Count(image, 180, 250, 300, 350, white), 100) << "the text's glyphs are drawn";
    // The button is centred on (160, 240 - 120) and spans x 60..260, y 90..150; 5 px less on each
    // side leaves 190 x 50.
    EXPECT_EQ(Count(image, 65, 95, 255, 145, blue), 190 * 50) << "the button's image";

    auto* clicks = world.Find("Clicks")->GetComponent<ClickCounter>();
    // This is the button's centre. The tap is only queued, so the count can change only once
    // frames have run.
    Input::QueueTap(Vec2{160, 120});
    world.StepFrames(3);
    EXPECT_EQ(clicks->clicks, 1) << "engine input reaches the event system at the host's size";
    // The button ends at y 150, so a tap at 300 must leave the count at 1.
    Input::QueueTap(Vec2{160, 300});  // over the text, not the button
    world.StepFrames(3);
    EXPECT_EQ(clicks->clicks, 1);
}

TEST_F(UiBridgeTest, ACameraCanvasSeesItsCamerasView) {
    World world;
    host_->Attach(world);
    SceneObject* eye = world.CreateObject("Eye");
    // An off-centre position and a turn about two axes keep a swapped axis or sign from cancelling
    // out in the comparison below.
    eye->transform().SetPosition(Vec3{1, 2, -5});
    eye->transform().SetLocalEulerAngles(Vec3{10, 20, 0});
    auto* camera = eye->AddComponent<Camera>();
    // On the 320 px wide screen this is a strip from x 80, 160 px wide, so a view that ignored the
    // rect would be off by a visible amount.
    camera->rect = Rect{0.25f, 0, 0.5f, 1};

    const std::optional<UiCameraView> view = UiViewOfCamera(*camera);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->pixelRect.x, camera->pixelRect().x);
    EXPECT_EQ(view->pixelRect.width, camera->pixelRect().width);
    for (const Vec3 p : {Vec3{0, 0, 0}, Vec3{3, -1, 4}, Vec3{-2, 5, 10}}) {
        const auto ui = WorldToScreenPoint(*view, p);
        ASSERT_TRUE(ui);
        const Vec3 own = camera->WorldToScreenPoint(p);
        // Screen x and y are in pixels and may differ by a twentieth of one; depth is held to a
        // tighter bound.
        EXPECT_NEAR(ui->x, own.x, 0.05f);
        EXPECT_NEAR(ui->y, own.y, 0.05f);
        EXPECT_NEAR(ui->z, own.z, 1e-3f);
    }
    // The object does carry a Camera, so the empty result depends on the component passed in and
    // not on its neighbours.
    EXPECT_FALSE(UiViewOfCamera(*eye->AddComponent<ClickCounter>())) << "not a camera";

    SceneObject* c = world.CreateObject("CameraCanvas");
    c->AddComponent<UIRect>();
    auto* canvas = c->AddComponent<Canvas>();
    canvas->SetRenderMode(CanvasRenderMode::ScreenCamera);
    canvas->SetWorldCamera(camera);
    const auto resolved = canvas->cameraView();
    ASSERT_TRUE(resolved) << "the renderer resolves the canvas's camera";
    // The offset strip sets this camera's view apart from one that covers the full screen, which
    // would start at 0.
    EXPECT_EQ(resolved->pixelRect.x, view->pixelRect.x);
}

}  // namespace
}  // namespace engine
