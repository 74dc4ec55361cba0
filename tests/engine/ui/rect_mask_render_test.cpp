// A mask seen on screen: an image and a text that reach past their masks are drawn only inside
// them (headless host, software renderer).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/gfx/image.h"
#include "engine/host/host.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "tests/support/gpu.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// 320 x 480 screen, canvas centre (160, 240). Top mask 100 x 100 at (160, 340): screen x
// 110..210, y 290..390; its red image is 100 wide at +50, so half of it (x 210..260) lies
// outside. Bottom mask 60 x 120 at (160, 140): screen x 130..190; its text "WW" is 280 wide.
constexpr const char* kScene = R"({
  "objects": [
    {"name": "UICanvas", "transform": {"type": "UIRect"},
     "components": [{"type": "Canvas"}],
     "children": [
       {"name": "TopMask",
        "transform": {"type": "UIRect", "anchoredPosition": [0, 100], "sizeDelta": [100, 100]},
        "components": [{"type": "RectMask"}],
        "children": [
          {"name": "Swatch",
           "transform": {"type": "UIRect", "anchoredPosition": [50, 0], "sizeDelta": [100, 100]},
           "components": [{"type": "UIImage", "color": [1, 0, 0, 1]}]}]},
       {"name": "BottomMask",
        "transform": {"type": "UIRect", "anchoredPosition": [0, -100], "sizeDelta": [60, 120]},
        "components": [{"type": "RectMask"}],
        "children": [
          {"name": "Label",
           "transform": {"type": "UIRect", "sizeDelta": [280, 120]},
           "components": [{"type": "Text", "text": "WWW", "fontSize": 90, "alignment": 4,
                           "horizontalOverflow": 1, "color": [1, 1, 1, 1]}]}]}
     ]}
  ]
})";

int Count(const Image& image, int x0, int y0, int x1, int y1, bool (*match)(const std::uint8_t*)) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += match(image.At(x, y)) ? 1 : 0;
    return n;
}

TEST(RectMaskRender, ContentPastTheMaskIsNotDrawn) {
    const fs::path shot =
        fs::temp_directory_path() / ("korvel-rect-mask-" + std::to_string(::getpid()) + ".png");
    host::HostOptions options;
    options.headless = true;
    options.width = 320;
    options.height = 480;
    options.screenshots.push_back({0.0, shot.string()});
    std::string error;
    std::unique_ptr<host::Host> host = host::Host::Create(options, error);
    if (!host) KORVEL_NO_GPU(error);

    World world;
    host->Attach(world);
    ASSERT_TRUE(SceneLoader::LoadText(world, kScene, "mask.json"));
    world.Step();
    Image image;
    ASSERT_TRUE(LoadImageFile(shot.string(), image, error)) << error;
    std::error_code ec;
    fs::remove(shot, ec);
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 480);

    auto red = [](const std::uint8_t* p) { return p[0] > 200 && p[1] < 40 && p[2] < 40; };
    auto white = [](const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    EXPECT_EQ(Count(image, 162, 292, 208, 388, red), 46 * 96) << "the image inside its mask";
    EXPECT_EQ(Count(image, 212, 280, 320, 400, red), 0) << "and nothing of it past the mask";
    EXPECT_GT(Count(image, 130, 80, 190, 200, white), 100) << "the text inside its mask";
    EXPECT_EQ(Count(image, 0, 60, 128, 220, white) + Count(image, 192, 60, 320, 220, white), 0)
        << "and no glyph past it";
}

}  // namespace
}  // namespace engine
