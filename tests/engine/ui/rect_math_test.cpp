/*
 * Checks the rectangle arithmetic behind UI layout and the conversions between screen points and a
 * rectangle's own plane. The parameterised suite takes each layout forward to a size and a pivot
 * position, then feeds these expected results to the inverse helpers, so both directions must
 * agree. The other tests build matrices by hand and check corners, containment and a projection
 * there and back through a camera.
 */
#include "engine/ui/rect_math.h"

#include <gtest/gtest.h>

#include "engine/math/quat.h"

namespace engine {
namespace {

void ExpectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3);
    EXPECT_NEAR(a.y, b.y, 1e-3);
}
void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3);
    EXPECT_NEAR(a.y, b.y, 1e-3);
    EXPECT_NEAR(a.z, b.z, 1e-3);
}

struct LayoutCase {
    const char* name;
    RectLayout layout;
    Vec2 size;   // expected
    Vec2 pivot;  // expected pivot position in a parent rect (-200,-100, 400x200)
};

class RectLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RectLayoutTest, SizeAndPivotPosition) {
    const auto& c = GetParam();
    const Rect parent{-200, -100, 400, 200};
    ExpectNear(RectSize(parent.size(), c.layout), c.size);
    ExpectNear(PivotPosition(parent, c.layout), c.pivot);
    // The inverse helpers give back the settings.
    ExpectNear(AnchoredPositionFor(parent, c.layout, c.pivot), c.layout.anchoredPosition);
    ExpectNear(SizeDeltaFor(parent.size(), c.layout, c.size), c.layout.sizeDelta);
}

// The five pairs in a layout are lower anchor, upper anchor, anchored position, size delta and
// pivot. Size is the anchor span times the parent size plus the delta: Stretched gives 400 - 20 =
// 380 by 200 - 10 = 190. The pivot is offset from the anchors: TopRightCorner gives (200 - 10, 100
// - 10) = (190, 90), and BottomStripPivotLow has y = -100 + 5 = -95.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectLayoutTest,
    ::testing::Values(
        LayoutCase{"CentredFixed",
                   {{0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {50, 30}, {0.5f, 0.5f}},
                   {50, 30},
                   {10, 20}},
        LayoutCase{
            "Stretched", {{0, 0}, {1, 1}, {0, 0}, {-20, -10}, {0.5f, 0.5f}}, {380, 190}, {0, 0}},
        LayoutCase{
            "TopRightCorner", {{1, 1}, {1, 1}, {-10, -10}, {40, 40}, {1, 1}}, {40, 40}, {190, 90}},
        LayoutCase{"BottomStripPivotLow",
                   {{0, 0}, {1, 0}, {0, 5}, {0, 50}, {0.5f, 0}},
                   {400, 50},
                   {0, -95}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RectMathTest, LocalRectIsAroundThePivotAndCornersGoClockwiseFromBottomLeft) {
    RectLayout l;
    l.sizeDelta = {200, 100};
    l.pivot = {0.5f, 0.5f};
    const Rect r = LocalRect({0, 0}, l);
    EXPECT_EQ(r, Rect(-100, -50, 200, 100));
    const auto c = WorldCorners(Mat4::Translate({10, 20, 0}), r);
    ExpectNear(c[0], {-90, -30, 0});
    ExpectNear(c[1], {-90, 70, 0});
    ExpectNear(c[2], {110, 70, 0});
    ExpectNear(c[3], {110, -30, 0});
}

TEST(RectMathTest, OverlayScreenPointsAreWorldPoints) {
    const Mat4 m = Mat4::TRS({100, 200, 0}, Quat::Identity(), {2, 2, 1});
    // With no camera the point only goes through the inverse matrix: (120 - 100) / 2 = 10 and (190
    // - 200) / 2 = -5.
    auto p = ScreenPointToLocalPoint(m, {120, 190}, nullptr);
    ASSERT_TRUE(p);
    ExpectNear(*p, {10, -5});
    const Rect r{-20, -10, 40, 20};
    // Scaled by 2, the right edge lies at 100 + 2 * 20 = 140 and the top at 200 + 2 * 10 = 220, so
    // x = 139 is inside and x = 141 is outside.
    EXPECT_TRUE(RectContainsScreenPoint(m, r, {139, 219}, nullptr));
    EXPECT_FALSE(RectContainsScreenPoint(m, r, {141, 200}, nullptr));
}

TEST(RectMathTest, CameraRoundTripAndEdgeOnPlane) {
    // A camera at the origin looking along +z; view = Scale(1,1,-1) for a left-handed camera.
    UiCameraView cam;
    cam.worldToClip = Mat4::Perspective(60, 720.0f / 1280.0f, 0.3f, 1000) * Mat4::Scale({1, 1, -1});
    cam.pixelRect = {0, 0, 720, 1280};
    const Mat4 plane = Mat4::Translate({0, 0, 10});
    auto screen = WorldToScreenPoint(cam, {1, 2, 10});
    ASSERT_TRUE(screen);
    // The z of a screen point is the depth in front of the camera in world units, not a normalised
    // depth.
    EXPECT_NEAR(screen->z, 10, 1e-3);
    auto local = ScreenPointToLocalPoint(plane, {screen->x, screen->y}, &cam);
    ASSERT_TRUE(local);
    ExpectNear(*local, {1, 2});
    // A point on the view axis lands in the middle of the pixel rectangle, 720 / 2 and 1280 / 2.
    ExpectNear(WorldToScreenPoint(cam, {0, 0, 10})->xy(), {360, 640});
    // A point behind the camera has no screen position, so callers must test the optional before
    // using it.
    EXPECT_FALSE(WorldToScreenPoint(cam, {0, 0, -5}).has_value());
    // A plane seen exactly edge-on is never hit.
    const Mat4 edgeOn = Mat4::TRS({0, 0, 10}, Quat::Euler(0, 90, 0), {1, 1, 1});
    // Turned 90 degrees about y, the plane contains the ray through the screen centre, so there is
    // no single crossing point to return.
    EXPECT_FALSE(ScreenPointToLocalPoint(edgeOn, {360, 640}, &cam).has_value());
}

}  // namespace
}  // namespace engine
