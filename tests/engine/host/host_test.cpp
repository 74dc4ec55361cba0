// Host option parsing and backend choice without a display.
#include "engine/host/host.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/gfx/graphics.h"
#include "engine/gfx/graphics_device.h"
#include "tests/support/gpu.h"

namespace engine::host {
namespace {

// Checks the host's text parsers, its mapping from window to screen points, and how it starts with
// different backends. The parser and mapping tests are plain calls that need no host. The Host
// tests fill in a HostOptions, pass it to Host::Create and look at the result or the error. The
// two headless ones then call Present with explicit times and read the written picture back; they
// hand the error to KORVEL_NO_GPU when no host comes up.
struct ShotCase {
    const char* name;
    const char* spec;
    bool ok;
    double seconds;
    const char* file;
};

class ScreenshotSpec : public ::testing::TestWithParam<ShotCase> {};

TEST_P(ScreenshotSpec, Parses) {
    const ShotCase& c = GetParam();
    ScreenshotRequest r;
    std::string error;
    // Stops here on a mismatch, so the fields of r are compared only after a parse that succeeded.
    ASSERT_EQ(ParseScreenshotSpec(c.spec, r, error), c.ok) << error;
    if (c.ok) {
        EXPECT_DOUBLE_EQ(r.seconds, c.seconds);
        EXPECT_EQ(r.file, c.file);
    } else {
        EXPECT_FALSE(error.empty());
    }
}

// The first colon splits the text, so 0:C:/x.png gives 0 seconds and the path C:/x.png. In the
// refused cases the last two values are fillers that are not compared.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenshotSpec,
    ::testing::Values(ShotCase{"Plain", "2.5:out/a.png", true, 2.5, "out/a.png"},
                      ShotCase{"ColonInPath", "0:C:/x.png", true, 0, "C:/x.png"},
                      ShotCase{"NoColon", "3", false, 0, ""},
                      ShotCase{"NoFile", "3:", false, 0, ""},
                      ShotCase{"NoSeconds", ":a.png", false, 0, ""},
                      ShotCase{"Negative", "-1:a.png", false, 0, ""},
                      ShotCase{"NotANumber", "soon:a.png", false, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenSize, ParsesAndRefuses) {
    int w = 0, h = 0;
    std::string error;
    EXPECT_TRUE(ParseScreenSize("1080x1920", w, h, error));
    EXPECT_EQ(w, 1080);
    EXPECT_EQ(h, 1920);
    // These cover a missing or empty side, a third part, letters, and sizes too small or too
    // large.
    for (const char* bad : {"720", "720x", "x1280", "8x8", "720x1280x3", "axb", "99999x100"}) {
        EXPECT_FALSE(ParseScreenSize(bad, w, h, error)) << bad;
    }
}

struct PointCase {
    const char* name;
    int windowWidth, windowHeight;
    Vec2 window;    // from the top left
    Vec2 expected;  // on a 720 x 1280 screen, from the bottom left
};

class WindowPoint : public ::testing::TestWithParam<PointCase> {};

TEST_P(WindowPoint, MapsThroughTheLetterbox) {
    const PointCase& c = GetParam();
    // Worked through for WideWindowLeftBar: the scale is 800 / 1280 = 0.625, the frame is 450 px
    // wide and starts at x 175. The point (100, 400) gives (100 - 175) / 0.625 = -120 and (800 -
    // 400) / 0.625 = 640. Points on a bar thus come out beyond the screen's range and are not
    // clamped.
    const Vec2 p = WindowToScreenPoint(c.window, c.windowWidth, c.windowHeight, 720, 1280);
    EXPECT_NEAR(p.x, c.expected.x, 0.01f);
    EXPECT_NEAR(p.y, c.expected.y, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowPoint,
    ::testing::Values(
        PointCase{"SameSize", 720, 1280, {0, 0}, {0, 1280}},
        PointCase{"HalfSize", 360, 640, {180, 640}, {360, 0}},
        // A wide window: the frame is 450 px wide in the middle, bars 175 px on either side.
        PointCase{"WideWindowCentre", 800, 800, {400, 400}, {360, 640}},
        PointCase{"WideWindowFrameEdge", 800, 800, {175, 800}, {0, 0}},
        PointCase{"WideWindowLeftBar", 800, 800, {100, 400}, {-120, 640}},
        // A tall window: the frame is 400 x 711 px, 244 px up from the bottom.
        PointCase{"TallWindowTopOfFrame", 400, 1200, {200, 245}, {360, 1280}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Host, NullBackendKeepsTheApiAndTheScreenSize) {
    HostOptions options;
    options.backend = "null";
    options.width = 100;
    options.height = 200;
    std::string error;
    auto host = Host::Create(options, error);
    ASSERT_TRUE(host) << error;
    EXPECT_EQ(host->backendName(), "null");
    EXPECT_FALSE(GraphicsDevice::IsReal());
    EXPECT_EQ(Graphics::ScreenWidth(), 100);
    EXPECT_EQ(Graphics::ScreenHeight(), 200);
}

TEST(Host, WindowWithoutADisplayFailsAtOnceWithAClearMessage) {
    // With either variable set, a desktop machine could open a real window. The change lasts for
    // the rest of the process.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    HostOptions options;
    options.backend = "window";
    std::string error;
    EXPECT_FALSE(Host::Create(options, error));
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
}

TEST(Host, UnknownBackendIsRefused) {
    HostOptions options;
    options.backend = "vulkan";
    std::string error;
    EXPECT_FALSE(Host::Create(options, error));
    EXPECT_NE(error.find("unknown backend"), std::string::npos);
}

TEST(Host, HeadlessWritesScreenshotsWhenDue) {
    HostOptions options;
    options.headless = true;
    options.width = 32;
    options.height = 48;
    const std::string file = ::testing::TempDir() + "/korvel_host_shot/a.png";
    // The temp folder outlives a run, and a picture left from an earlier one would satisfy the
    // load below. The test does not create the subfolder itself.
    std::remove(file.c_str());
    options.screenshots.push_back({0.5, file, false});
    std::string error;
    auto host = Host::Create(options, error);
    if (!host) KORVEL_NO_GPU(error);
    host->Present(0.25);
    EXPECT_FALSE(host->screenshots()[0].taken);
    // A time equal to the requested one already counts as due.
    host->Present(0.5);
    ASSERT_TRUE(host->screenshots()[0].taken);
    Image image;
    ASSERT_TRUE(LoadImageFile(file, image, error)) << error;
    // Width and height differ, so swapped sides would show.
    EXPECT_EQ(image.width, 32);
    EXPECT_EQ(image.height, 48);
}

// The display opened ahead on a worker thread is the one the context is then made on, and it draws.
TEST(Host, HeadlessStartsOnThePreparedDisplay) {
    HostOptions options;
    options.headless = true;
    options.width = 16;
    options.height = 16;
    const std::string file = ::testing::TempDir() + "/korvel_host_prepared.png";
    std::remove(file.c_str());
    options.screenshots.push_back({0.0, file, false});
    // Takes the same options as Create and has to run before it, or there would be no prepared
    // display to start on.
    Host::Prepare(options);
    std::string error;
    auto host = Host::Create(options, error);
    if (!host) KORVEL_NO_GPU(error);
    EXPECT_EQ(host->backendName(), "headless");
    host->Present(0.0);
    ASSERT_TRUE(host->screenshots()[0].taken);
    Image image;
    ASSERT_TRUE(LoadImageFile(file, image, error)) << error;
    EXPECT_EQ(image.width, 16);
}

}  // namespace
}  // namespace engine::host
