// The about page's backdrop in headless screenshots: opaque over the view while the page is
// shown, gone again once the scan overlay is back, so the camera's view shows through the UI.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/gfx/image.h"
#include "engine/host/host.h"
#include "engine/scene/scene_loader.h"
#include "korvel/app/about_page.h"
#include "korvel/app/page_manager.h"
#include "tests/korvel/app/korvel_fixture.h"
#include "tests/support/gpu.h"

namespace korvel::test {
namespace {

namespace fs = std::filesystem;

// The camera clears to green, standing for its view; the backdrop is an opaque grey full-screen
// image under the pages, which draw nothing themselves.
constexpr const char* kScene = R"({
  "objects": [
    {"name": "Camera", "components": [{"type": "Camera", "isMain": true,
                                        "backgroundColor": [0, 0.8, 0, 1]}]},
    {"name": "UICanvas", "transform": {"type": "UIRect"}, "components": [{"type": "Canvas"}],
     "children": [
       {"name": "Backdrop",
        "transform": {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        "components": [{"type": "GroupOpacity", "alpha": 0}, {"type": "UIFader"},
                       {"type": "UIImage", "color": [0.5, 0.5, 0.5, 1]}]},
       {"name": "ScanOverlay",
        "transform": {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        "components": [{"type": "GroupOpacity"}, {"type": "ScanOverlay"}]},
       {"name": "AboutPage",
        "transform": {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        "components": [{"type": "GroupOpacity"}, {"type": "AboutPage"}]}
     ]},
    {"name": "Managers", "components": [
      {"type": "PageManager", "canvases": ["/UICanvas"], "firstPage": "ScanOverlay"}]}
  ]
})";

class BackdropScreenshotTest : public KorvelTest {
  protected:
    void SetUp() override {
        // The host installs the rendering hooks, which reach Worlds made after it: first.
        shots = FreshFolder("korvel-backdrop-");
        engine::host::HostOptions options;
        options.headless = true;
        options.width = 90;
        options.height = 160;
        options.screenshots.push_back({2.5, (shots / "about.png").string()});
        options.screenshots.push_back({4.5, (shots / "back.png").string()});
        std::string error;
        host = engine::host::Host::Create(options, error);
        if (!host) KORVEL_NO_GPU(error);
        KorvelTest::SetUp();
        host->Attach(*world);
    }
    void TearDown() override {
        KorvelTest::TearDown();
        std::error_code ec;
        fs::remove_all(shots, ec);
    }
    // The centre pixel of a screenshot as "(r, g, b)".
    std::string Centre(const std::string& name) {
        engine::Image image;
        std::string error;
        if (!engine::LoadImageFile((shots / name).string(), image, error)) return error;
        const std::uint8_t* p = image.At(image.width / 2, image.height / 2);
        return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " +
               std::to_string(p[2]) + ")";
    }
    void RunUntil(double seconds) {
        while (world->time().time < seconds) world->Step();
    }

    fs::path shots;
    std::unique_ptr<engine::host::Host> host;
};

TEST_F(BackdropScreenshotTest, ReturningToTheScanOverlayShowsTheCameraView) {
    ASSERT_TRUE(engine::SceneLoader::LoadText(*world, kScene, "backdrop.json"));
    RunUntil(1.2);
    ASSERT_EQ(PageManager::CurrentPage(), PageManager::GetPage("ScanOverlay"));
    ASSERT_TRUE(PageManager::PageTransition("AboutPage"));
    RunUntil(2.6);
    ASSERT_EQ(PageManager::CurrentPage(), PageManager::GetPage("AboutPage"));
    EXPECT_EQ(Centre("about.png"), "(128, 128, 128)") << "the backdrop covers the view";
    static_cast<AboutPage*>(PageManager::GetPage("AboutPage"))->HandlePlayButton();
    RunUntil(4.6);
    ASSERT_EQ(PageManager::CurrentPage(), PageManager::GetPage("ScanOverlay"));
    EXPECT_EQ(Centre("back.png"), "(0, 204, 0)") << "the camera's view shows again";
}

}  // namespace
}  // namespace korvel::test
