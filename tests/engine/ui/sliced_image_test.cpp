// Nine-slice images: the corners keep their size in local units, edges and middle stretch, the
// texture coordinates follow the border fractions, and borders larger than the rectangle shrink.
#include <gtest/gtest.h>

#include "tests/engine/ui/ui_fixture.h"

namespace engine::testing {
namespace {

class SlicedImage : public UiFixture {};

// Local x and y extents of each quad, left to right then bottom to top.
std::vector<Rect> Areas(const UiMesh& mesh) {
    std::vector<Rect> out;
    for (const UiQuad& q : mesh.quads)
        out.push_back(Rect::MinMax(q.corners[0].x, q.corners[0].y, q.corners[2].x, q.corners[2].y));
    return out;
}

TEST_F(SlicedImage, CornersKeepTheirSizeAndTheMiddleStretches) {
    UIImage* image = Make("Button", {0, 0}, {300, 100});
    image->SetBorder(Vec4{16, 16, 16, 16});
    image->SetBorderUv(Vec4{0.25f, 0.25f, 0.25f, 0.25f});
    const UiMesh& mesh = image->mesh();
    ASSERT_EQ(mesh.quads.size(), 9u);
    const std::vector<Rect> a = Areas(mesh);
    EXPECT_EQ(a[0], Rect::MinMax(-150, -50, -134, -34));  // lower left corner
    EXPECT_EQ(a[4], Rect::MinMax(-134, -34, 134, 34));    // middle
    EXPECT_EQ(a[8], Rect::MinMax(134, 34, 150, 50));      // upper right corner
    // The corners map the border fraction of the texture, the middle what lies between.
    EXPECT_FLOAT_EQ(mesh.quads[0].uv[0].x, 0);
    EXPECT_FLOAT_EQ(mesh.quads[0].uv[2].x, 0.25f);
    EXPECT_FLOAT_EQ(mesh.quads[4].uv[0].y, 0.25f);
    EXPECT_FLOAT_EQ(mesh.quads[4].uv[2].y, 0.75f);
}

TEST_F(SlicedImage, BordersShrinkToFitASmallRectangle) {
    UIImage* image = Make("Dot", {0, 0}, {20, 40});
    image->SetBorder(Vec4{16, 16, 16, 16});
    image->SetBorderUv(Vec4{0.25f, 0.25f, 0.25f, 0.25f});
    const std::vector<Rect> a = Areas(image->mesh());
    // Left and right borders share the 20 units; the empty middle column is dropped.
    ASSERT_EQ(a.size(), 6u);
    EXPECT_FLOAT_EQ(a[0].width, 10);
    EXPECT_FLOAT_EQ(a[0].height, 16);
}

TEST_F(SlicedImage, NoBorderIsOneQuad) {
    UIImage* image = Make("Plain", {0, 0}, {300, 100});
    EXPECT_EQ(image->mesh().quads.size(), 1u);
}

}  // namespace
}  // namespace engine::testing
