// Math conventions: left-handed, y up, z forward; Euler angles applied Z, then X, then Y.
#include "engine/math/math.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Compares each axis separately with an absolute tolerance, so a failure shows which component is
// off and by how much. The default of 1e-5 suits values around one; the inverse matrix check below
// passes a wider one.
void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

struct EulerCase {
    const char* name;
    Vec3 euler;
    Vec3 input;
    Vec3 expected;
};

class EulerRotation : public ::testing::TestWithParam<EulerCase> {};

// Hand-computed: a positive yaw turns forward to the right, a positive pitch turns forward down,
// a positive roll turns right up; the last rows tell Z-X-Y from the other orders.
TEST_P(EulerRotation, RotatesAsHandComputed) {
    const auto& c = GetParam();
    // Multiplying a Quat by a Vec3 rotates the vector. The angles in c.euler are degrees.
    ExpectNear(Quat::Euler(c.euler) * c.input, c.expected);
}

// Each of the last three rows gives a different answer if its two turns are swapped.
// RollBeforeYaw: the roll takes right to up, which a yaw leaves alone; yawing first would take
// right to back, where the roll cannot move it. PitchBeforeYaw: up pitches to forward, then yaws
// to right; the other order ends at forward.
INSTANTIATE_TEST_SUITE_P(
    Conventions, EulerRotation,
    ::testing::Values(EulerCase{"YawTurnsForwardRight", {0, 90, 0}, Vec3::Forward(), Vec3::Right()},
                      EulerCase{"PitchTurnsForwardDown", {90, 0, 0}, Vec3::Forward(), Vec3::Down()},
                      EulerCase{"RollTurnsRightUp", {0, 0, 90}, Vec3::Right(), Vec3::Up()},
                      EulerCase{"RollBeforeYaw", {0, 90, 90}, Vec3::Right(), Vec3::Up()},
                      EulerCase{"PitchBeforeYaw", {90, 90, 0}, Vec3::Up(), Vec3::Right()},
                      EulerCase{"RollBeforePitch", {90, 0, 90}, Vec3::Right(), Vec3::Forward()}),
    [](const auto& info) { return std::string(info.param.name); });

class EulerRoundTrip : public ::testing::TestWithParam<Vec3> {};

TEST_P(EulerRoundTrip, EulerAnglesGiveTheSameRotation) {
    Quat q = Quat::Euler(GetParam());
    Vec3 e = q.EulerAngles();
    // Angles come back in the half-open range from 0 to 360, so an input of -45 can never be
    // returned as it was given.
    for (float c : {e.x, e.y, e.z}) {
        EXPECT_GE(c, 0.0f);
        EXPECT_LT(c, 360.0f);
    }
    // Rotations are compared, not angle triples, because one rotation has several triples. A pitch
    // of 200 equals a pitch of -20 with 180 added to both yaw and roll.
    EXPECT_LT(Angle(q, Quat::Euler(e)), 0.05f) << e.x << " " << e.y << " " << e.z;
}

// Pitches of 89, 90 and -90 lie near or at the point where yaw and roll turn about the same axis,
// so that only their combination can be recovered from the rotation.
INSTANTIATE_TEST_SUITE_P(Angles, EulerRoundTrip,
                         ::testing::Values(Vec3{0, 0, 0}, Vec3{10, 20, 30}, Vec3{-45, 170, -100},
                                           Vec3{89, 45, 10}, Vec3{90, 30, 0}, Vec3{-90, 0, 60},
                                           Vec3{200, 350, 5}));

TEST(Vectors, CrossOfUpAndForwardIsRight) {
    ExpectNear(Cross(Vec3::Up(), Vec3::Forward()), Vec3::Right());
    EXPECT_FLOAT_EQ(Angle(Vec3::Up(), Vec3::Right()), 90.0f);
    // A zero vector has no direction to scale to length one; the result must be zero, since a
    // division by its length would give NaN and fail the comparison.
    EXPECT_EQ(Vec3::Zero().normalized(), Vec3::Zero());
    // Lerp limits its factor to 1, so 2 gives the end value; LerpUnclamped carries on past it to
    // (2, 2, 2).
    ExpectNear(Lerp(Vec3::Zero(), Vec3::One(), 2.0f), Vec3::One());
    ExpectNear(LerpUnclamped(Vec3::Zero(), Vec3::One(), 2.0f), Vec3{2, 2, 2});
}

TEST(Quaternions, LookRotationMatchesYaw) {
    EXPECT_LT(Angle(Quat::LookRotation(Vec3::Right()), Quat::Euler(0, 90, 0)), 1e-3f);
    Vec3 dir = Vec3{1, 2, 3}.normalized();
    Quat q = Quat::LookRotation(dir, Vec3::Up());
    ExpectNear(q * Vec3::Forward(), dir);
    // The requested up is not perpendicular to dir, so the rotation must tilt its own up until it
    // is, while keeping it on the upper side.
    EXPECT_NEAR(Dot(q * Vec3::Up(), dir), 0.0f, 1e-5f);
    EXPECT_GT((q * Vec3::Up()).y, 0.0f);
    // Forward parallel to up still gives a valid rotation.
    ExpectNear(Quat::LookRotation(Vec3::Up()) * Vec3::Forward(), Vec3::Up());
    // A zero direction gives no heading, and the answer is the identity instead of an invalid
    // quaternion.
    EXPECT_EQ(Quat::LookRotation(Vec3::Zero()), Quat::Identity());
}

TEST(Quaternions, SlerpAngleAndInverse) {
    Quat a = Quat::Identity(), b = Quat::Euler(0, 90, 0);
    EXPECT_NEAR(Angle(Slerp(a, b, 0.5f), Quat::Euler(0, 45, 0)), 0.0f, 1e-2f);
    EXPECT_NEAR(Angle(Slerp(a, b, 2.0f), b), 0.0f, 1e-2f);  // clamped
    // Without the clamp a factor of 2 doubles the 90 degree turn to 180.
    EXPECT_NEAR(Angle(SlerpUnclamped(a, b, 2.0f), Quat::Euler(0, 180, 0)), 0.0f, 1e-2f);
    EXPECT_NEAR(Angle(a, b), 90.0f, 1e-3f);
    Quat q = Quat::Euler(10, 20, 30);
    EXPECT_NEAR(Angle(q * Inverse(q), Quat::Identity()), 0.0f, 1e-2f);
    ExpectNear(Quat::AngleAxis(90, Vec3::Up()) * Vec3::Forward(), Vec3::Right());
    ExpectNear(Quat::FromToRotation(Vec3::Forward(), Vec3::Up()) * Vec3::Forward(), Vec3::Up());
}

TEST(Matrices, TrsInverseAndProjection) {
    Mat4 m = Mat4::TRS({1, 2, 3}, Quat::Euler(0, 90, 0), {2, 2, 2});
    ExpectNear(m.MultiplyPoint({0, 0, 1}), {3, 2, 3});  // forward*2 turned right, then moved
    // A vector is scaled and turned but not moved, so the translation (1, 2, 3) must not show up
    // here.
    ExpectNear(m.MultiplyVector({0, 0, 1}), {2, 0, 0});
    // The point goes through scale to (8, -2, 14), through the yaw to (14, -2, -8) and through the
    // move to (15, 0, -5), and the inverse must undo all three. Two matrix products add rounding
    // error, hence the wider tolerance.
    ExpectNear(Inverse(m).MultiplyPoint(m.MultiplyPoint({4, -1, 7})), {4, -1, 7}, 1e-4f);
    ExpectNear(m.GetLossyScale(), {2, 2, 2});
    EXPECT_NEAR(Angle(m.GetRotation(), Quat::Euler(0, 90, 0)), 0.0f, 1e-2f);
    Mat4 p = Mat4::Perspective(60, 1.5f, 0.5f, 100);
    // The view looks down negative z, and MultiplyPoint must divide by w. At the near plane the
    // matrix gives z = -0.5 and w = 0.5, hence -1; the far plane lands on +1.
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -0.5f}).z, -1.0f, 1e-5f);
    EXPECT_NEAR(p.MultiplyPoint({0, 0, -100}).z, 1.0f, 1e-4f);
    Mat4 o = Mat4::Ortho(0, 720, 0, 1280, -1, 1);
    ExpectNear(o.MultiplyPoint({720, 1280, 0}), {1, 1, 0});
    // A zero matrix has no inverse; the zero matrix is returned as the answer.
    EXPECT_EQ(Inverse(Mat4::Zero()), Mat4::Zero());
}

TEST(Colours, HexLerpAndBytes) {
    // Hex 80 is 128. The leading # and the two alpha digits are both optional, as the next check
    // shows.
    EXPECT_EQ(Color::FromHex("#FF000080"), Color::FromBytes(255, 0, 0, 128));
    EXPECT_EQ(Color::FromHex("00ff00"), Color::Green());
    // Five digits fit neither form, and G is not a hex digit; both give an empty result instead of
    // a partly read colour.
    EXPECT_FALSE(Color::FromHex("#12345"));
    EXPECT_FALSE(Color::FromHex("#GG0000"));
    EXPECT_EQ(Lerp(Color::Black(), Color::White(), 1.5f), Color::White());
    EXPECT_EQ(Color::White().ToRgba8(), 0xFFFFFFFFu);
}

TEST(Rects, ContainsIncludesMinimumEdgesOnly) {
    Rect r(0, 0, 10, 5);
    EXPECT_TRUE(r.Contains({0, 0}));
    EXPECT_FALSE(r.Contains({10, 2}));
    // The arguments are x, y, width and height, so this one spans 9 to 14 by 4 to 9 and shares a
    // unit square with r. The next starts at x = 10, where r ends; touching edges do not overlap.
    EXPECT_TRUE(r.Overlaps(Rect(9, 4, 5, 5)));
    EXPECT_FALSE(r.Overlaps(Rect(10, 0, 5, 5)));
}

TEST(Scalars, HelpersClampAndHandleDegenerateRanges) {
    // Equal ends would mean dividing by zero, so the answer is 0 even for a value beyond them.
    EXPECT_FLOAT_EQ(InverseLerp(2, 2, 5), 0.0f);
    EXPECT_FLOAT_EQ(InverseLerp(0, 10, 20), 1.0f);
    EXPECT_FLOAT_EQ(SmoothStep(0, 1, 0.5f), 0.5f);
    EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Approximately(1.0f, 1.001f));
    // The shorter way from 350 to 10 passes through 0, giving 20 and not -340.
    EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20.0f);
    Ray ray({0, 5, 0}, {0, -2, 0});
    float d = 0;
    EXPECT_TRUE(Plane(Vec3::Up(), Vec3::Zero()).Raycast(ray, d));
    // The direction has length 2, yet the answer is the true distance 5, not the 2.5 multiples of
    // the direction that reach the plane.
    EXPECT_FLOAT_EQ(d, 5.0f);
}

}  // namespace
}  // namespace engine
