// The AR camera's picture behind tracked content: `korvel run` on a still camera image of a label
// (a frame made here: two colour bands around the label) draws the camera image on the
// video-background plane and the label's content (a cube with no material: the magenta fallback)
// in front of it. The clip planes follow the label's size, so content 0.2 units away is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/gfx/image.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/e2e/process.h"

namespace korvel::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kFrameWidth = 640, kFrameHeight = 480;
constexpr std::uint8_t kTop[3] = {200, 120, 40}, kBottom[3] = {40, 90, 170};

// A camera frame: an orange top half, a blue bottom half, the label pasted in the middle at half
// the frame's width (nearest-neighbour scaling). Image rows run from the bottom.
engine::Image MakeFrame(const engine::Image& label) {
    engine::Image frame;
    frame.width = kFrameWidth;
    frame.height = kFrameHeight;
    frame.rgba.resize(std::size_t(kFrameWidth) * kFrameHeight * 4);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const std::uint8_t* c = y < kFrameHeight / 2 ? kBottom : kTop;
            std::uint8_t* p = frame.At(x, y);
            p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
        }
    const int w = kFrameWidth / 2, h = w * label.height / label.width;
    const int x0 = (kFrameWidth - w) / 2, y0 = (kFrameHeight - h) / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* s = label.At(x * label.width / w, y * label.height / h);
            std::copy(s, s + 4, frame.At(x0 + x, y0 + y));
        }
    return frame;
}

std::string Scene(const fs::path& still, bool fitClipPlanes) {
    return R"({"objects": [
  {"name": "ARCamera", "components": [
     {"type": "Camera", "isMain": true, "backgroundColor": [0, 0, 0, 1]},
     {"type": "ArCameraBehaviour", "enabled": false, "fitClipPlanes": )" +
           std::string(fitClipPlanes ? "true" : "false") + R"(, "cameraSource": "still:)" +
           still.string() + R"("},
     {"type": "ArCameraHelper", "activateOnStart": true},
     {"type": "DynamicDataSetLoader", "dataSetName": "Korvel-AR"}]},
  {"name": "Label", "components": [{"type": "ImageTargetBehaviour", "targetName": "merlot"},
                                   {"type": "TargetFoundLostHandler"}],
   "children": [
     {"name": "Content", "transform": {"localScale": [0.3, 0.3, 0.3]},
      "components": [{"type": "MeshFilter", "sharedMesh": "builtin:Cube"}, {"type": "MeshRenderer"}]}
   ]}
]})";
}

class ArBackground : public E2eTest, public ::testing::WithParamInterface<bool> {};

// With the clip planes fitted the content on the label shows; with the camera's default near
// plane (0.3) the label, 0.07 units away, has its content clipped and only the picture shows.
TEST_P(ArBackground, CameraImageBehindTrackedContent) {
    const bool fit = GetParam();
    engine::Image label;
    std::string error;
    ASSERT_TRUE(engine::LoadImageFile(KORVEL_LABELS_DIR "/merlot.png", label, error)) << error;
    const fs::path still = scratch / "still.png";
    ASSERT_TRUE(engine::SavePng(still.string(), MakeFrame(label), error)) << error;
    const fs::path scene = WriteScratch("ar_background.json", Scene(still, fit));
    const fs::path shot = scratch / "shot.png";
    const RunResult run =
        RunKorvel({"run", "--scene", scene.string(), "--headless", "--seconds", "1", "--data-dir",
                   dataDir.string(), "--screenshot-at", "0.9:" + shot.string()});
    if (run.code == 1 && run.output.find("cannot render headless") != std::string::npos)
        GTEST_SKIP() << run.output;
    ASSERT_EQ(run.code, 0) << run.output;

    engine::Image png;
    ASSERT_TRUE(engine::LoadImageFile(shot.string(), png, error)) << error;
    ASSERT_EQ(png.width, 720);
    ASSERT_EQ(png.height, 1280);
    // Rows from the bottom in both pictures; the 4:3 picture spans the screen's height and is
    // cropped at the sides.
    const double pictureWidth = png.height * double(kFrameWidth) / kFrameHeight;
    auto expectSource = [&](int sx, int sy) {
        const int ix = int((sx - png.width / 2.0) / pictureWidth * kFrameWidth + kFrameWidth / 2.0);
        const int iy = sy * kFrameHeight / png.height;
        const std::uint8_t* want = iy < kFrameHeight / 2 ? kBottom : kTop;
        const std::uint8_t* got = png.At(sx, sy);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int(got[c]), int(want[c]), 12)
                << "screen (" << sx << ", " << sy << ") from image (" << ix << ", " << iy
                << ") channel " << c;
    };
    for (int sx : {20, 360, 700}) {
        expectSource(sx, 60);
        expectSource(sx, 1220);
    }
    const std::uint8_t* centre = png.At(360, 640);
    const bool magenta = centre[0] > 200 && centre[1] < 60 && centre[2] > 200;
    EXPECT_EQ(magenta, fit) << "centre " << int(centre[0]) << ", " << int(centre[1]) << ", "
                            << int(centre[2]);
}

INSTANTIATE_TEST_SUITE_P(ClipPlanes, ArBackground, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Fitted" : "Default"; });

}  // namespace
}  // namespace korvel::e2e
