// Utils and SceneObjectExtension: look-up by name and path (inactive children by path, active
// objects only scene-wide), SetListener, path names, hierarchy edits, screen measurement, value
// edits, shuffling and the platform conveniences.
#include "korvel/util/utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/gfx/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_rect.h"
#include "korvel/tween/ui_fader.h"
#include "korvel/util/scene_object_extension.h"
#include "platform/android/interop.h"
#include "tests/korvel/app/korvel_fixture.h"

namespace korvel::test {
namespace {

using engine::Vec3;

// Builds a small tree for the look-up and hierarchy tests: two siblings share a name, so "first
// match" can be told from "any match", and one branch is inactive, so searches from a start object
// can be told from scene-wide ones.
class UtilsTest : public KorvelTest {
  protected:
    // Root/{Swipe/{BackButton, BackButton}, Hidden (inactive)/{Deep}, Plain}
    void SetUp() override {
        KorvelTest::SetUp();
        root = Make("Root");
        swipe = Make("Swipe", root);
        firstBack = Make("BackButton", swipe);
        firstBack->AddComponent<engine::Button>();
        secondBack = Make("BackButton", swipe);
        // Both BackButtons carry a Button, so returning the wrong sibling shows up in the
        // component look-ups too.
        secondBack->AddComponent<engine::Button>();
        // Only Hidden itself is switched off. Deep is created active but sits below it, so it is
        // inactive in the hierarchy through its parent alone.
        hidden = Make("Hidden", root, false);
        deep = Make("Deep", hidden);
        plain = Make("Plain", root);
    }
    // Filled in by SetUp before each test body runs; they have no value before that.
    engine::SceneObject *root, *swipe, *firstBack, *secondBack, *hidden, *deep, *plain;
};

TEST_F(UtilsTest, PathsWalkDirectChildrenTakingTheFirstMatch) {
    // Each segment is compared with the direct children of the object reached so far, and the
    // first of two equal names wins.
    EXPECT_EQ(Utils::FindSceneObject(&root->transform(), "Swipe/BackButton"), firstBack);
    EXPECT_EQ(Utils::FindComponent<engine::Button>(&root->transform(), "Swipe/BackButton"),
              firstBack->GetComponent<engine::Button>());
    // The same start object, this time taken from GetComponent, has to lead to the same button.
    EXPECT_EQ(Utils::FindComponent<engine::Button>(root->GetComponent<engine::Transform>(),
                                                   "Swipe/BackButton"),
              firstBack->GetComponent<engine::Button>());
    // A grandchild is not found by its bare name; a missing segment fails the whole path.
    EXPECT_EQ(Utils::FindSceneObject(&root->transform(), "BackButton"), nullptr);
    EXPECT_EQ(Utils::FindSceneObject(&root->transform(), "Swipe/Missing"), nullptr);
    // Names are compared with case: "swipe" does not find "Swipe".
    EXPECT_EQ(Utils::FindSceneObject(&root->transform(), "swipe"), nullptr);
    // Found, but without the component.
    EXPECT_EQ(Utils::FindComponent<engine::Button>(&root->transform(), "Plain"), nullptr);
}

TEST_F(UtilsTest, InactiveObjectsAreFoundByPathButNotSceneWide) {
    // With a start object given, the active state plays no part, neither for the object found nor
    // for one passed on the way.
    EXPECT_EQ(Utils::FindSceneObject(&root->transform(), "Hidden"), hidden);
    EXPECT_EQ(Utils::FindSceneObject(&root->transform(), "Hidden/Deep"), deep);
    // A null start searches the whole scene and leaves inactive objects out, so the same name that
    // was found above now gives null.
    EXPECT_EQ(Utils::FindSceneObject(nullptr, "Hidden"), nullptr);
    // Plain is not a root, yet its bare name is enough scene-wide; from a given start only direct
    // children would match.
    EXPECT_EQ(Utils::FindSceneObject(nullptr, "Plain"), plain);
    // A scene-wide path may begin at a root, as here, or further down, as "Swipe/BackButton" does
    // below.
    EXPECT_EQ(Utils::FindSceneObject(nullptr, "Root/Swipe"), swipe);
    EXPECT_EQ(Utils::FindComponent<engine::Button>(nullptr, "Swipe/BackButton"),
              firstBack->GetComponent<engine::Button>());
}

TEST_F(UtilsTest, SetListenerLeavesOnlyTheLastCallback) {
    auto* button = firstBack->GetComponent<engine::Button>();
    int first = 0, second = 0;
    Utils::SetListener(button, [&] { ++first; });
    // The second call removes the first callback instead of adding to it, so one Press runs only
    // the second and one listener remains.
    Utils::SetListener(button, [&] { ++second; });
    button->Press();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(button->onClick().listenerCount(), 1u);
    // A null button is accepted and the callback is dropped without being called.
    Utils::SetListener(nullptr, [&] { ++first; });  // ignored
    EXPECT_EQ(first, 0);
}

TEST_F(UtilsTest, PathNamesAndRootNames) {
    EXPECT_EQ(Utils::SceneObjectPathName(*root), "Root");
    // The name is built from the root down, and the inactive Hidden is part of it like any other
    // parent.
    EXPECT_EQ(Utils::SceneObjectPathName(*deep), "Root/Hidden/Deep");
    Make("Second");
    // Only objects without a parent are listed; the children of Root do not appear.
    EXPECT_EQ(Utils::GetRootNames(), (std::vector<std::string>{"Root", "Second"}));
}

TEST_F(UtilsTest, ActiveAndEnabledNeedsAnEnabledBehaviourInAnActiveHierarchy) {
    auto* fader = plain->AddComponent<UIFader>();
    auto* hiddenFader = deep->AddComponent<UIFader>();
    EXPECT_TRUE(Utils::ActiveAndEnabled(fader));
    // This fader is enabled and Deep's own flag is on; the inactive Hidden above it is what makes
    // the answer false.
    EXPECT_FALSE(Utils::ActiveAndEnabled(hiddenFader));
    EXPECT_FALSE(Utils::ActiveAndEnabled(nullptr));
    // The opposite case: the hierarchy stays active and only the component is switched off.
    fader->SetEnabled(false);
    EXPECT_FALSE(Utils::ActiveAndEnabled(fader));
}

TEST_F(UtilsTest, CopyComponentCopiesTheRegisteredFields) {
    auto* source = plain->AddComponent<engine::GroupOpacity>();
    source->SetAlpha(0.3f);
    source->SetInteractable(false);
    // The new component is added to the first argument and takes its values from the second. The
    // alpha can be compared exactly because it is copied, not recomputed.
    engine::GroupOpacity* copy = Utils::CopyComponent(*root, *source);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(&copy->sceneObject(), root);
    EXPECT_EQ(copy->alpha(), 0.3f);
    EXPECT_FALSE(copy->interactable());
}

TEST_F(UtilsTest, HierarchyEdits) {
    // Works on each direct child's own active flag, which is why activeSelf is checked here and
    // not the state in the hierarchy.
    Utils::HideChildren(&swipe->transform());
    EXPECT_FALSE(firstBack->activeSelf());
    EXPECT_FALSE(secondBack->activeSelf());
    Utils::ShowChildren(&swipe->transform());
    EXPECT_TRUE(firstBack->activeSelf() && secondBack->activeSelf());

    Utils::DeleteChildren(&plain->transform());  // no children: nothing
    Utils::DeleteChildren(&swipe->transform());
    EXPECT_EQ(swipe->transform().childCount(), 2);  // destruction waits for the end of the frame
    // Running the frame carries out the pending destruction. Code that counts children straight
    // after DeleteChildren still sees the old number.
    Frames(1);
    EXPECT_EQ(swipe->transform().childCount(), 0);
    EXPECT_EQ(plain->transform().childCount(), 0);
}

TEST_F(UtilsTest, SetAsChildKeepsTheWorldPoseUnlessAskedToSitOnTheParent) {
    engine::SceneObject* anchor = Make("Anchor");
    // An offset and a scale other than one make a kept world pose differ from a kept local one:
    // for world (1, 2, 3) the child needs the local position (-4.5, 1, 1.5).
    anchor->transform().SetPosition({10, 0, 0});
    anchor->transform().SetLocalScale({2, 2, 2});
    engine::SceneObject* child = Make("Child");
    child->transform().SetPosition({1, 2, 3});

    Utils::SetAsChild(&anchor->transform(), &child->transform());
    EXPECT_EQ(child->transform().parent(), &anchor->transform());
    const Vec3 p = child->transform().position();
    // Compared with a tolerance, since the position goes through the parent's scale and offset and
    // back in float.
    EXPECT_NEAR(p.x, 1, 1e-4f);
    EXPECT_NEAR(p.y, 2, 1e-4f);
    EXPECT_NEAR(p.z, 3, 1e-4f);

    // With false the child drops its own pose and takes the parent's: local zero, scale one, no
    // rotation. These values are assigned, so they can be compared exactly.
    Utils::SetAsChild(&anchor->transform(), &child->transform(), false);
    EXPECT_EQ(child->transform().localPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(child->transform().localScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(child->transform().localRotation(), engine::Quat::Identity());
}

TEST_F(UtilsTest, SceneObjectExtensionMovesObjectsKeepingTheirWorldPose) {
    engine::SceneObject* anchor = Make("Anchor");
    anchor->transform().SetPosition({0, 5, 0});
    engine::SceneObject* item = Make("Item");
    item->transform().SetPosition({1, 1, 1});

    SceneObjectExtension::SetParent(item, anchor);
    EXPECT_EQ(item->transform().parent(), &anchor->transform());
    // The world height stays 1 below a parent at height 5, so the local height becomes 1 - 5 = -4.
    EXPECT_NEAR(item->transform().localPosition().y, -4, 1e-4f);
    SceneObjectExtension::UnParent(item);
    EXPECT_EQ(item->transform().parent(), nullptr);
    EXPECT_NEAR(item->transform().position().y, 1, 1e-4f);
    // The same operation with the parent given as a Transform. The world pose is kept again, so
    // the local position is not zero before ZeroTransform.
    SceneObjectExtension::SetParent(item, &anchor->transform());
    item->transform().SetLocalScale({3, 3, 3});
    item->transform().SetLocalEulerAngles({0, 45, 0});
    SceneObjectExtension::ZeroTransform(item);
    EXPECT_EQ(item->transform().localPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(item->transform().localScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(item->transform().localRotation(), engine::Quat::Identity());

    engine::ScopedLogCapture log;
    // A null object is reported as one error and nothing else happens.
    SceneObjectExtension::ZeroTransform(nullptr);
    EXPECT_EQ(log.Count(engine::LogType::Error, "ZeroTransform"), 1u);
}

// ---- screen measurement ----------------------------------------------------------------------

class ScreenTest : public KorvelTest {
  protected:
    // Places a camera ten units away from a flat card at the origin, so the card's projected
    // corners can be compared with what the measuring functions return.
    void SetUp() override {
        KorvelTest::SetUp();
        engine::SceneObject* cam = Make("Camera");
        camera = cam->AddComponent<engine::Camera>();
        cam->transform().SetPosition({0, 0, -10});
        engine::SceneObject* card = Make("Card", nullptr, false);
        rect = card->AddComponent<engine::UIRect>();
        // The card is activated only after its UIRect has been added, so it never becomes active
        // without one.
        card->SetActive(true);
        // The 2 to 1 shape gives the first test a ratio to check that does not depend on the
        // screen size.
        rect->SetSizeDelta({2, 1});
    }
    engine::Camera* camera = nullptr;
    engine::UIRect* rect = nullptr;
};

TEST_F(ScreenTest, FragmentWidthIsTheProjectedTopAndLeftEdges) {
    const engine::Vec2 size = Utils::CalculateFragmentWidth(camera, rect);
    const Vec3 p0 = camera->WorldToScreenPoint(rect->GetWorldCorners()[0]);
    const Vec3 p1 = camera->WorldToScreenPoint(rect->GetWorldCorners()[1]);
    const Vec3 p2 = camera->WorldToScreenPoint(rect->GetWorldCorners()[2]);
    // Corners 1 and 2 span the top edge and give the width; corners 0 and 1 span the left edge and
    // give the height.
    EXPECT_NEAR(size.x, std::fabs(p2.x - p1.x), 1e-3f);
    EXPECT_NEAR(size.y, std::fabs(p1.y - p0.y), 1e-3f);
    // The card is parallel to the screen, so all its corners have the same depth and the
    // projection keeps the 2 to 1 ratio.
    EXPECT_NEAR(size.x, 2 * size.y, 1e-2f);
    // Without this, a result of (0, 0) would satisfy the ratio check too.
    EXPECT_GT(size.y, 1.0f);
}

TEST_F(ScreenTest, FragmentWidthIsZeroUnlessTheRectangleFacesTheCameraStrictly) {
    // Find a tilt whose dot product of the two forwards is exactly 0.95.
    float angle = std::acos(0.95f) * engine::kRad2Deg;
    bool exact = false;
    for (int step = 0; step < 2000 && !exact; ++step) {
        for (float a : {angle, -angle}) {
            rect->transform().SetLocalEulerAngles({0, a, 0});
            // Exact float equality is intended: only a value of precisely 0.95 can tell a strict
            // comparison from one that includes the limit.
            if (engine::Dot(camera->forward(), rect->forward()) == 0.95f) {
                exact = true;
                break;
            }
        }
        if (!exact) angle = std::nextafter(angle, step % 2 ? 0.0f : 90.0f);
    }
    // Without an angle that lands on the limit, the zero size expected next would prove nothing,
    // so the test stops here.
    ASSERT_TRUE(exact);
    EXPECT_EQ(Utils::CalculateFragmentWidth(camera, rect), (engine::Vec2{0, 0}));
    // cos 10° is about 0.985, which is above 0.95, so the size is measured again.
    rect->transform().SetLocalEulerAngles({0, 10, 0});
    EXPECT_GT(Utils::CalculateFragmentWidth(camera, rect).x, 0.0f);
    rect->transform().SetLocalEulerAngles({0, 180, 0});  // facing away still counts
    // At 180° the dot product is -1, so the limit applies to its magnitude and not to its sign.
    EXPECT_GT(Utils::CalculateFragmentWidth(camera, rect).x, 0.0f);
    // A null camera gives the same zero size as a rectangle turned too far away.
    EXPECT_EQ(Utils::CalculateFragmentWidth(nullptr, rect), (engine::Vec2{0, 0}));
}

TEST_F(ScreenTest, ScreenSpaceRectOfAnOverlayCanvasUsesTheCornersAsTheyAre) {
    engine::SceneObject* canvasObject = Make("Overlay");
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    // Corners 0 and 2 are diagonal opposites. The result starts at corner 0 and takes its size
    // from the difference of the two.
    const auto c = rect->GetWorldCorners();
    EXPECT_EQ(Utils::GetScreenSpaceRect(rect, canvas),
              (engine::Rect{c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y}));
    // Once the canvas has a camera, the same two corners are projected first and the size is taken
    // between the projected points.
    canvas->SetWorldCamera(camera);
    const Vec3 s0 = camera->WorldToScreenPoint(c[0]), s2 = camera->WorldToScreenPoint(c[2]);
    EXPECT_EQ(Utils::GetScreenSpaceRect(rect, canvas),
              (engine::Rect{s0.x, s0.y, s2.x - s0.x, s2.y - s0.y}));
}

TEST_F(ScreenTest, SyncCamerasCopiesFieldOfViewAndClipPlanes) {
    engine::Camera* other = Make("Other")->AddComponent<engine::Camera>();
    other->fieldOfView = 33;
    other->nearClipPlane = 0.05f;
    other->farClipPlane = 50;
    // The first camera is the one that changes; the values come from the second.
    Utils::SyncCameras(camera, other);
    EXPECT_EQ(camera->fieldOfView, 33);
    EXPECT_EQ(camera->nearClipPlane, 0.05f);
    EXPECT_EQ(camera->farClipPlane, 50);
}

// ---- values, collections, platform -----------------------------------------------------------

TEST(UtilsValues, ComponentEditsAndInterpolation) {
    EXPECT_EQ(Utils::SetAlpha({0.1f, 0.2f, 0.3f, 1}, 0.5f),
              (engine::Color{0.1f, 0.2f, 0.3f, 0.5f}));
    EXPECT_EQ(Utils::SetX(Vec3{1, 2, 3}, 9), (Vec3{9, 2, 3}));
    EXPECT_EQ(Utils::SetY(Vec3{1, 2, 3}, 9), (Vec3{1, 9, 3}));
    EXPECT_EQ(Utils::SetZ(Vec3{1, 2, 3}, 9), (Vec3{1, 2, 9}));
    EXPECT_EQ(Utils::SetW(engine::Vec4{1, 2, 3, 4}, 9), (engine::Vec4{1, 2, 3, 9}));
    EXPECT_EQ(Utils::SetX(engine::Vec4{1, 2, 3, 4}, 9), (engine::Vec4{9, 2, 3, 4}));
    // Divides axis by axis: 2/2, 6/3 and 12/4 give (1, 2, 3).
    EXPECT_EQ(Utils::Unscale({2, 6, 12}, {2, 3, 4}), (Vec3{1, 2, 3}));
    // Halfway between the two axes lies (0.5, 0.5, 0) with length 0.7071; dividing by that length
    // gives 0.7071 for both x and y.
    const Vec3 n = Utils::NLerp({1, 0, 0}, {0, 1, 0}, 0.5f);
    EXPECT_NEAR(n.x, 0.70710677f, 1e-6f);
    EXPECT_NEAR(n.y, 0.70710677f, 1e-6f);
    // A t of 7 counts as 1, which gives (0, 3, 0), and normalizing turns that into (0, 1, 0).
    EXPECT_EQ(Utils::NLerp({1, 0, 0}, {0, 3, 0}, 7), (Vec3{0, 1, 0}));  // t clamped
}

TEST(UtilsValues, EquirectangularCoordinates) {
    // The length of 5 has no influence; only the direction counts, and forward maps to the centre
    // of the image.
    const engine::Vec2 forward = Utils::ErsPosToUV({0, 0, 5});
    EXPECT_NEAR(forward.x, 0.5f, 1e-6f);
    EXPECT_NEAR(forward.y, 0.5f, 1e-6f);
    const engine::Vec2 right = Utils::ErsPosToUV({1, 0, 0});
    // A quarter turn to the right moves a quarter of the width, from 0.5 to 0.75. In height,
    // straight up is 0 and straight down is 1.
    EXPECT_NEAR(right.x, 0.75f, 1e-6f);
    EXPECT_NEAR(Utils::ErsPosToUV({0, 1, 0}).y, 0.0f, 1e-6f);
    EXPECT_NEAR(Utils::ErsPosToUV({0, -1, 0}).y, 1.0f, 1e-6f);
    // Directions on the horizon come back unchanged.
    for (Vec3 d : {Vec3{0, 0, 1}, Vec3{1, 0, 0}, Vec3{-0.6f, 0, 0.8f}}) {
        // All three directions have length one, (-0.6, 0, 0.8) included, so the unit vector that
        // comes back can be compared with the input directly.
        const Vec3 back = Utils::ErsUVToPos(Utils::ErsPosToUV(d));
        EXPECT_NEAR(back.x, d.x, 1e-5f);
        EXPECT_NEAR(back.y, d.y, 1e-5f);
        EXPECT_NEAR(back.z, d.z, 1e-5f);
        EXPECT_NEAR(back.length(), 1.0f, 1e-5f);
    }
}

using UtilsRandomTest = KorvelTest;

TEST_F(UtilsRandomTest, ShuffleOfOneElementDrawsNothing) {
    engine::Random::Seed(99);
    // Records the first draw for this seed. After seeding again and shuffling one and zero
    // elements, the next draw must be the same, otherwise a shuffle used up a random number.
    const std::uint64_t expected = engine::Random::NextBits();
    engine::Random::Seed(99);
    std::vector<int> one{7};
    Utils::Shuffle(one);
    std::vector<int> none;
    Utils::Shuffle(none);
    EXPECT_EQ(one, std::vector<int>{7});
    EXPECT_EQ(engine::Random::NextBits(), expected);
}

TEST_F(UtilsRandomTest, RandomBijectionHoldsEachIndexOnce) {
    // All elements start as 42, so the result can hold 0 to 4 only if the old contents were
    // replaced.
    std::vector<int> values(5, 42);
    Utils::RandomBijection(values);
    std::vector<int> sorted = values;
    // The order is random, so a sorted copy is compared: it equals 0 to 4 only when each index
    // occurs exactly once.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4}));

    std::vector<int> kept{10, 20, 30};
    // With false the existing values are kept and only their order changes.
    Utils::RandomBijection(kept, false);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<int>{10, 20, 30}));

    std::array<int, 4> arr{1, 2, 3, 4};
    // A fixed-size array is shuffled in place like a vector and loses no element.
    Utils::Shuffle(arr);
    std::sort(arr.begin(), arr.end());
    EXPECT_EQ(arr, (std::array<int, 4>{1, 2, 3, 4}));
}

TEST(UtilsStrings, StringContainsAny) {
    // The second argument is a set of characters, not a substring: "<>" never occurs in the text
    // as a pair, but either character is enough. An empty set matches nothing.
    EXPECT_TRUE(Utils::StringContainsAny("Jane <Doe>", "<>"));
    EXPECT_TRUE(Utils::StringContainsAny("a", "a"));
    EXPECT_FALSE(Utils::StringContainsAny("Jane Doe", "<>@"));
    EXPECT_FALSE(Utils::StringContainsAny("Jane", ""));
    EXPECT_FALSE(Utils::StringContainsAny("", "<"));
}

using UtilsPlatformTest = KorvelTest;

TEST_F(UtilsPlatformTest, EnsureDirectoryExistsMakesMissingParents) {
    const auto nested = dataDir / "a" / "b" / "c";
    EXPECT_TRUE(Utils::EnsureDirectoryExists(nested));
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    // A directory that already exists counts as success, so callers need not check first.
    EXPECT_TRUE(Utils::EnsureDirectoryExists(nested));
    std::ofstream(dataDir / "file") << "x";
    engine::ScopedLogCapture log;
    // "file" is a regular file, so no directory can be made below it. The failure comes back as
    // false with one logged error.
    EXPECT_FALSE(Utils::EnsureDirectoryExists(dataDir / "file" / "sub"));
    EXPECT_EQ(log.Count(engine::LogType::Error, "EnsureDirectoryExists"), 1u);
}

TEST_F(UtilsPlatformTest, PauseApplicationMovesTheTaskToTheBack) {
    Utils::PauseApplication();
    // The whole recorded list is compared, so an additional platform call would fail the test as
    // well.
    EXPECT_EQ(platform::android::Recorded(),
              (std::vector<platform::android::RecordedCall>{{"moveTaskToBack", "true"}}));
}

TEST_F(UtilsPlatformTest, PauseApplicationWithoutTheActivityIsLoggedNotThrown) {
    // With the runtime cleared there is no activity to call; the failure has to end in the log and
    // not reach the caller.
    platform::android::Runtime::Clear();
    engine::ScopedLogCapture log;
    EXPECT_NO_THROW(Utils::PauseApplication());
    EXPECT_EQ(log.Count(engine::LogType::Error, "PauseApplication"), 1u);
}

}  // namespace
}  // namespace korvel::test
