// The AR engine on a World: initialisation and the started notification, data sets loaded by
// name with their path strings, path-fragment activation across several data sets, created
// target objects and their order, status handlers (told the current status at once), statuses of
// a label entering, held, covered and leaving, poses and scale of target objects, the camera's
// field of view and video background, and sources that cannot open or that end.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/scene/world.h"
#include "platform/ar/components/ar_camera.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/ar/components/image_target.h"
#include "platform/ar/components/image_tracker.h"
#include "platform/ar/components/stock_handlers.h"
#include "platform/ar/components/video_background.h"
#include "tests/platform/ar/ar_test_data.h"

namespace platform::ar {
namespace {

using engine::LogType;

// The data sets are compiled once for the whole suite, since each test only reads them, while
// every test gets its own World. The engine is reached through static functions, and the first
// test expects it to be uninitialised, so its state must not carry over from one test to the next.
class ArComponentsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testing::TempDir;
        // MakeWineDataSet returns an empty string on failure, and the chain stops at the first
        // one. The result is kept in a flag so that SetUp can fail each test before it runs on
        // missing data.
        ok_ =
            !testing::MakeWineDataSet(*dir_, "Korvel-AR", {"merlot", "sauvignon-blanc"}).empty() &&
            !testing::MakeWineDataSet(*dir_, "merlot-full", {"merlot"}).empty() &&
            !testing::MakeWineDataSet(*dir_, "chardonnay-full", {"chardonnay"}).empty();
        // With the temporary folder as the only root, Load("merlot-full") finds the folder of that
        // name inside it.
        ArEngine::SetDataSetRoots({dir_->path().string()});
    }
    // The roots are cleared first, so the engine does not keep pointing at the folder that
    // deleting the TempDir removes.
    static void TearDownTestSuite() {
        ArEngine::SetDataSetRoots({});
        delete dir_;
    }
    void SetUp() override { ASSERT_TRUE(ok_); }

    // An initialised engine with the AR camera object (camera, AR camera, background plane).
    void StartEngine(const std::string& source) {
        ArEngine::Initialize();
        // Initialize only starts the process; the engine becomes Initialized during this step.
        world_.Step();
        ASSERT_EQ(ArEngine::State(), InitState::Initialized);
        auto* object = world_.CreateObject("ARCamera");
        camera_ = object->AddComponent<engine::Camera>();
        camera_->isMain = true;
        world_.CreateObject("BackgroundPlane", &object->transform())
            ->AddComponent<VideoBackgroundBehaviour>();
        arCamera_ = object->AddComponent<ArCameraBehaviour>();
        // Kept off until the test has loaded its data sets and registered its callbacks. The
        // source string is set while the camera is off, so it is in place when the test enables
        // it.
        arCamera_->SetEnabled(false);
        arCamera_->cameraSource = source;
    }
    // Loads a set by name but leaves it inactive; a test that wants tracking has to activate it
    // and start the tracker itself.
    DataSet* Load(const std::string& name) {
        DataSet* d = ArEngine::Tracker().CreateDataSet();
        EXPECT_TRUE(d->Load(name)) << name;
        return d;
    }
    ImageTargetBehaviour* Target(const std::string& name) {
        for (auto* t : ArEngine::ImageTargets())
            if (t->targetName == name) return t;
        return nullptr;
    }

    static inline testing::TempDir* dir_ = nullptr;
    static inline bool ok_ = false;
    engine::World world_;
    engine::Camera* camera_ = nullptr;
    ArCameraBehaviour* arCamera_ = nullptr;
};

// Walks through the three states and counts both kinds of callback: one registered before the
// start and one after it.
TEST_F(ArComponentsTest, InitialisationCompletesInTheNextUpdateAndNotifiesOnce) {
    int started = 0, late = 0;
    ArEngine::RegisterStarted([&] { ++started; });
    EXPECT_EQ(ArEngine::State(), InitState::NotInitialized);
    // A step without Initialize must not start the engine.
    world_.Step();
    EXPECT_EQ(started, 0);
    ArEngine::Initialize();
    EXPECT_EQ(ArEngine::State(), InitState::Initializing);
    world_.Step();
    EXPECT_EQ(ArEngine::State(), InitState::Initialized);
    EXPECT_EQ(started, 1);
    ArEngine::Initialize();  // no second start
    ArEngine::RegisterStarted([&] { ++late; });
    // Several further frames, so a notification repeated in each update would be counted.
    world_.StepFrames(3);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(late, 1);  // registered after the start: told once
}

// No data set is loaded here: starting the tracker depends on the engine's state alone, not on
// having something to track.
TEST_F(ArComponentsTest, TrackerStartNeedsAnInitialisedEngine) {
    EXPECT_FALSE(ArEngine::Tracker().Start());
    ArEngine::Initialize();
    world_.Step();
    EXPECT_TRUE(ArEngine::Tracker().Start());
    EXPECT_TRUE(ArEngine::Tracker().IsActive());
    ArEngine::Tracker().Stop();
    EXPECT_FALSE(ArEngine::Tracker().IsActive());
}

TEST_F(ArComponentsTest, LoadCreatesNamedTargetObjectsInOrder) {
    DataSet* general = Load("Korvel-AR");
    DataSet* merlot = Load("merlot-full");
    // PathFragmentActivationAcrossDataSets relies on the path containing the set's name.
    EXPECT_NE(general->Path().find("Korvel-AR"), std::string::npos);
    EXPECT_NE(merlot->Path().find("merlot-full"), std::string::npos);
    const auto& targets = ArEngine::ImageTargets();
    // Two targets from the first set and one from the second; equal names are not merged.
    ASSERT_EQ(targets.size(), 3u);
    // Both sets hold a target named merlot-full: one component each, in load order.
    EXPECT_EQ(targets[0]->targetName, "merlot-full");
    EXPECT_EQ(targets[0]->dataSet(), general);
    EXPECT_EQ(targets[1]->targetName, "sauvignon-blanc");
    EXPECT_EQ(targets[2]->dataSet(), merlot);
    for (auto* t : targets) {
        EXPECT_EQ(t->sceneObject().name(), "New Game Object");
        EXPECT_DOUBLE_EQ(t->width(), 0.08);
        // Nothing has been activated or tracked yet, so loading alone must not report a pose.
        EXPECT_EQ(t->status(), TargetStatus::NoPose);
    }
}

// A target placed in the scene beforehand is matched by its targetName, which therefore has to be
// set before Load. The single entry in the list shows that no second object was made, and the
// object keeps its own name.
TEST_F(ArComponentsTest, SceneTargetWithTheSameNameIsBoundInsteadOfANewObject) {
    auto* object = world_.CreateObject("MerlotLabel");
    auto* scene = object->AddComponent<ImageTargetBehaviour>();
    scene->targetName = "merlot-full";
    DataSet* d = Load("merlot-full");
    ASSERT_EQ(ArEngine::ImageTargets().size(), 1u);
    EXPECT_EQ(scene->dataSet(), d);
    EXPECT_EQ(object->name(), "MerlotLabel");
}

TEST_F(ArComponentsTest, FailedLoadLogsOneErrorNamingTheFileAndChangesNothing) {
    // Gives a baseline of one target, which the failed loads must leave as it is. It comes before
    // the log capture, so only messages from the failures are counted.
    Load("merlot-full");
    DataSet* d = ArEngine::Tracker().CreateDataSet();
    engine::ScopedLogCapture log;
    EXPECT_FALSE(d->Load("no-such-set"));
    EXPECT_FALSE(d->Load(dir_->path().string() + "/missing/dataset.json"));
    // One error for each failed call, two in all; the next two checks show that each names what
    // was asked for, be it a set name or a file path.
    EXPECT_EQ(log.Count(LogType::Error), 2u);
    EXPECT_EQ(log.Count(LogType::Error, "no-such-set"), 1u);
    EXPECT_EQ(log.Count(LogType::Error, "missing/dataset.json"), 1u);
    EXPECT_FALSE(d->loaded());
    // A set whose load failed is refused here, so it cannot become active with no targets.
    EXPECT_FALSE(ArEngine::Tracker().ActivateDataSet(d));
    EXPECT_EQ(ArEngine::ImageTargets().size(), 1u);
}

// What the app's data-set switch does: deactivate all, activate every set whose path contains the
// fragment (a substring test, so "merlot" also matches "merlot-full").
TEST_F(ArComponentsTest, PathFragmentActivationAcrossDataSets) {
    ImageTracker& tracker = ArEngine::Tracker();
    for (const char* name : {"Korvel-AR", "merlot-full", "chardonnay-full"}) Load(name);
    // Returns the names of the sets it activated. Everything active is switched off first, so the
    // result depends on the fragment alone and not on the call before.
    const auto activate = [&](const std::string& fragment) {
        for (DataSet* d : tracker.GetActiveDataSets()) EXPECT_TRUE(tracker.DeactivateDataSet(d));
        std::vector<std::string> names;
        for (DataSet* d : tracker.GetDataSets())
            if (d->Path().find(fragment) != std::string::npos) {
                EXPECT_TRUE(tracker.ActivateDataSet(d));
                names.push_back(d->name());
            }
        return names;
    };
    // The search is case-sensitive, and that matters here: the temporary folder's own name begins
    // with korvel-ar in lower case and is part of every path, so a search that ignored case would
    // match all three sets.
    EXPECT_EQ(activate("Korvel-AR"), std::vector<std::string>{"Korvel-AR"});
    // Korvel-AR also holds a merlot label, but the fragment is compared with the path and not with
    // target names, so that set stays off.
    EXPECT_EQ(activate("merlot"), std::vector<std::string>{"merlot-full"});
    // The names come back in the order in which the sets were loaded.
    EXPECT_EQ(activate("-full"), (std::vector<std::string>{"merlot-full", "chardonnay-full"}));
    // Each of the two active sets holds one target.
    EXPECT_EQ(tracker.ActiveTargets().size(), 2u);
    EXPECT_TRUE(activate("pinot").empty());
    EXPECT_TRUE(tracker.GetActiveDataSets().empty());
    // After the last call nothing is active, and deactivating an inactive set reports false.
    EXPECT_FALSE(tracker.DeactivateDataSet(tracker.GetDataSets()[0]));
}

// Drives the target through Apply directly, with no camera or tracker, so each status change is
// exactly the one given. The pairs hold the status before and the status now.
TEST_F(ArComponentsTest, NewHandlerIsToldTheCurrentStatusWithNoPoseBefore) {
    Load("merlot-full");
    auto* target = ArEngine::ImageTargets()[0];
    std::vector<std::pair<TargetStatus, TargetStatus>> calls;
    const int id = target->RegisterStatusHandler(
        [&](TargetStatus a, TargetStatus b) { calls.emplace_back(a, b); });
    // The call has already happened when RegisterStatusHandler returns; no step of the world is
    // needed.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(TargetStatus::NoPose, TargetStatus::NoPose));
    TargetResult found;
    found.status = TargetStatus::Tracked;
    found.pose.translation = {0, 0, 0.3};
    target->Apply(&found, nullptr);
    target->Apply(&found, nullptr);  // no change, no call
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], std::make_pair(TargetStatus::NoPose, TargetStatus::Tracked));
    std::vector<std::pair<TargetStatus, TargetStatus>> second;
    target->RegisterStatusHandler(
        [&](TargetStatus a, TargetStatus b) { second.emplace_back(a, b); });
    // The late handler gets the current status paired with NoPose, as if the target had just been
    // found for it.
    EXPECT_EQ(second[0], std::make_pair(TargetStatus::NoPose, TargetStatus::Tracked));
    target->UnregisterStatusHandler(id);
    // A null result means that the target was not found. The first handler is gone by now and
    // keeps its two calls, while the second sees Tracked change to NoPose.
    target->Apply(nullptr, nullptr);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(second.back(), std::make_pair(TargetStatus::Tracked, TargetStatus::NoPose));
}

// The whole path in a World: a label entering, held, covered, leaving and coming back, with the
// pose and scale applied to its object and the after-update callback each frame.
TEST_F(ArComponentsTest, LabelEnteringHeldCoveredAndLeavingInAWorld) {
    StartEngine("synthetic:leave/merlot-full");
    DataSet* d = Load("merlot-full");
    // The set is active and the tracker running before the camera is switched on, so the label can
    // be tracked from the first frame.
    ASSERT_TRUE(ArEngine::Tracker().ActivateDataSet(d));
    ASSERT_TRUE(ArEngine::Tracker().Start());
    auto* target = ArEngine::ImageTargets()[0];
    std::vector<TargetStatus> changes;
    // Registering reports the current status at once, which puts the first NoPose into the list.
    target->RegisterStatusHandler([&](TargetStatus, TargetStatus now) { changes.push_back(now); });
    int updates = 0;
    ArEngine::RegisterTrackablesUpdated([&] { ++updates; });
    arCamera_->SetEnabled(true);
    ASSERT_EQ(ArCameraBehaviour::Running(), arCamera_);
    bool sawPose = false;
    for (int i = 0; i < 80; ++i) {
        world_.Step();
        // The pose is checked only in the first tracked frame; later ones may show the label
        // partly hidden or at the edge of the view.
        if (target->status() == TargetStatus::Tracked && !sawPose) {
            sawPose = true;
            const auto& t = target->transform();
            EXPECT_GT(t.position().z, 0.05f);  // in front of the camera at the origin
            // The object is scaled by the target's width, 0.08, and evenly, so content attached to
            // it grows with the label.
            EXPECT_FLOAT_EQ(t.localScale().x, 0.08f);
            EXPECT_FLOAT_EQ(t.localScale().z, 0.08f);
            // The target's up axis is the label's normal and should point back at the camera. For
            // unit vectors a difference of 0.3 is an angle of about 17 degrees, which leaves room
            // for a tilted label.
            EXPECT_LT((t.up() - engine::Vec3(0, 0, -1)).length(),
                      0.3f);  // the label faces the camera
        }
    }
    EXPECT_TRUE(sawPose);
    // One callback for each step, whether or not the label was found in that frame.
    EXPECT_EQ(updates, 80);
    // The first NoPose comes from registering the handler. The label then passes through Detected
    // to Tracked, is lost once, and passes through Detected again when it returns. Any flicker in
    // between would add entries and fail the comparison.
    const std::vector<TargetStatus> expected{TargetStatus::NoPose,   TargetStatus::Detected,
                                             TargetStatus::Tracked,  TargetStatus::NoPose,
                                             TargetStatus::Detected, TargetStatus::Tracked};
    EXPECT_EQ(changes, expected);
    // The camera follows the source's intrinsics; the background shows its image.
    EXPECT_NEAR(camera_->fieldOfView, arCamera_->intrinsics().VerticalFovDegrees(), 1e-3);
    auto* plane = arCamera_->sceneObject().GetComponentInChildren<VideoBackgroundBehaviour>();
    ASSERT_TRUE(plane && plane->texture());
    // The source string names no frame size, so this is the synthetic source's default width.
    EXPECT_EQ(plane->texture()->width(), 640);
    auto* renderer = plane->sceneObject().GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(renderer && renderer->sharedMaterial());
    EXPECT_EQ(renderer->sharedMaterial()->mainTexture(), plane->texture());
    // The source has ended: the target ends as no pose; switching the camera off stops callbacks.
    world_.StepFrames(2);
    EXPECT_EQ(target->status(), TargetStatus::NoPose);
    arCamera_->SetEnabled(false);
    // Read after the camera is switched off, so the next step must add nothing.
    const int before = updates;
    world_.Step();
    EXPECT_EQ(updates, before);
}

// Tracking can be interrupted from two sides, by the tracker or by the camera. Either way the
// target must fall back to NoPose in the next step and not keep its last pose.
TEST_F(ArComponentsTest, StoppedTrackerOrDisabledCameraMeansNoPose) {
    StartEngine("synthetic:shake/merlot-full");
    DataSet* d = Load("merlot-full");
    ArEngine::Tracker().ActivateDataSet(d);
    ArEngine::Tracker().Start();
    arCamera_->SetEnabled(true);
    auto* target = ArEngine::ImageTargets()[0];
    world_.StepFrames(3);
    EXPECT_TRUE(IsFound(target->status()));
    ArEngine::Tracker().Stop();
    world_.Step();
    EXPECT_EQ(target->status(), TargetStatus::NoPose);
    // The data set was not deactivated by Stop, so starting again is enough to find the label.
    ArEngine::Tracker().Start();
    world_.StepFrames(2);
    EXPECT_TRUE(IsFound(target->status()));
    arCamera_->SetEnabled(false);
    world_.Step();
    EXPECT_EQ(target->status(), TargetStatus::NoPose);
}

TEST_F(ArComponentsTest, CameraThatCannotOpenLogsOneErrorAndStaysOff) {
    StartEngine("file:/nonexistent/video.mp4");
    // Starts after the engine is set up, so only messages from enabling the camera are counted.
    engine::ScopedLogCapture log;
    arCamera_->SetEnabled(true);
    // The source is opened inside SetEnabled: the error is there before any step, and the camera
    // has switched itself off again.
    EXPECT_EQ(log.Count(LogType::Error), 1u);
    EXPECT_EQ(log.Count(LogType::Error, "/nonexistent/video.mp4"), 1u);
    EXPECT_FALSE(arCamera_->isActiveAndEnabled());
    EXPECT_EQ(ArCameraBehaviour::Running(), nullptr);
    world_.StepFrames(2);  // the app keeps running
}

TEST_F(ArComponentsTest, FocusModeIsKeptAndForwarded) {
    EXPECT_EQ(CameraDevice::focusMode(), FocusMode::ContinuousAuto);
    // No camera object exists yet; the mode is kept all the same.
    EXPECT_TRUE(CameraDevice::SetFocusMode(FocusMode::TriggerAuto));
    EXPECT_EQ(CameraDevice::focusMode(), FocusMode::TriggerAuto);
    StartEngine("synthetic:empty");
    arCamera_->SetEnabled(true);
    // Now with a camera running. This also puts back the mode the test began with, so the check at
    // its start holds when the suite is repeated in one process.
    EXPECT_TRUE(CameraDevice::SetFocusMode(FocusMode::ContinuousAuto));
    EXPECT_EQ(CameraDevice::focusMode(), FocusMode::ContinuousAuto);
}

// The plane spans the view's height at the image's aspect, so a 1280 x 720 image gives a plane
// 16/9 times as wide as it is tall.
TEST_F(ArComponentsTest, BackgroundPlaneSpansTheViewHeight) {
    StartEngine("synthetic:empty@1280x720");
    arCamera_->SetEnabled(true);
    // One frame has to arrive before the plane can take its shape from the image.
    world_.Step();
    auto* plane = arCamera_->sceneObject().GetComponentInChildren<VideoBackgroundBehaviour>();
    auto mesh = plane->sceneObject().GetComponent<engine::MeshFilter>()->sharedMesh();
    ASSERT_TRUE(mesh);
    const auto& v = mesh->vertices();
    ASSERT_EQ(v.size(), 4u);
    // Vertices 0 and 1 lie on one horizontal edge and vertex 2 on the opposite one, so the corner
    // order of the mesh matters to this check.
    const float height = v[2].y - v[0].y, width = v[1].x - v[0].x;
    EXPECT_NEAR(width / height, 1280.0f / 720.0f, 1e-4);
    // Works back from the plane to the angle it fills: half its height over its distance is the
    // tangent of half the field of view. If it matches the camera's, the plane fills the view from
    // top to bottom at whatever distance it stands.
    const float fov = 2 * std::atan(0.5f * height / v[0].z) * 180.0f / float(CV_PI);
    EXPECT_NEAR(fov, camera_->fieldOfView, 1e-3);
}

// The target object carries its own placeholder renderer, while the content's renderer sits on a
// child. The handler switches the content with the status, and the placeholder must stay hidden
// throughout.
TEST_F(ArComponentsTest, StockHandlerShowsTheAugmentationOnlyWhileFound) {
    Load("merlot-full");
    auto* target = ArEngine::ImageTargets()[0];
    auto& object = target->sceneObject();
    auto* placeholder = object.AddComponent<engine::MeshRenderer>();
    object.AddComponent<TargetPlaceholderOff>();
    auto* handler = object.AddComponent<TargetFoundLostHandler>();
    auto* content =
        world_.CreateObject("Content", &object.transform())->AddComponent<engine::MeshRenderer>();
    world_.Step();  // Start: registered, told "no pose" at once
    EXPECT_FALSE(placeholder->enabled());
    EXPECT_FALSE(content->enabled());
    TargetResult found;
    found.status = TargetStatus::Detected;
    found.pose.translation = {0, 0, 0.3};
    target->Apply(&found, nullptr);
    EXPECT_TRUE(handler->found());
    EXPECT_TRUE(content->enabled());
    // Finding the target turns the content on but must not bring the placeholder back.
    EXPECT_FALSE(placeholder->enabled());
    target->Apply(nullptr, nullptr);
    EXPECT_FALSE(content->enabled());
}

TEST_F(ArComponentsTest, CameraWithoutABackgroundPlaneGetsOne) {
    ArEngine::Initialize();
    world_.Step();
    auto* object = world_.CreateObject("ARCamera");
    object->AddComponent<engine::Camera>();
    auto* ar = object->AddComponent<ArCameraBehaviour>();
    ar->cameraSource = "synthetic:empty";
    ar->SetEnabled(false);
    // The source string was set after the component was added, so the camera is switched off and
    // on again to start with it.
    ar->SetEnabled(true);
    world_.Step();
    auto* plane = object->GetComponentInChildren<VideoBackgroundBehaviour>();
    ASSERT_NE(plane, nullptr);
    EXPECT_TRUE(plane->texture());
    // Exactly one, so going off and on does not leave a second plane behind.
    EXPECT_EQ(object->GetComponentsInChildren<VideoBackgroundBehaviour>(true).size(), 1u);
}

}  // namespace
}  // namespace platform::ar
