// The picture and the pose of one frame: content on a tracked label is drawn with the pose of
// the very camera image drawn behind it. A stamped synthetic camera numbers its frames in the
// picture and steps the label sideways every frame; each frame the test reads the number back
// from the screen and compares the pose the content was drawn with against the truth of that
// frame and of its neighbours.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "engine/core/type_builder.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/graphics.h"
#include "engine/gfx/mesh.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/render_callbacks.h"
#include "engine/gfx/render_pipeline.h"
#include "engine/scene/world.h"
#include "platform/ar/components/ar_camera.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/ar/components/image_target.h"
#include "platform/ar/components/image_tracker.h"
#include "platform/ar/components/video_background.h"
#include "platform/ar/vision/stamped_source.h"
#include "tests/engine/gfx/gpu_env.h"
#include "tests/platform/ar/ar_test_data.h"

namespace platform::ar {
namespace {

// Where the content was when it was last drawn, and in which frame.
class DrawnPose : public engine::Behaviour, public engine::WillRenderObjectReceiver {
    KORVEL_TYPE(DrawnPose, engine::Behaviour);

  public:
    void OnWillRenderObject() override {
        frame = engine::Time::FrameCount();
        position = transform().position();
    }
    std::int64_t frame = -1;
    engine::Vec3 position;
};
KORVEL_REGISTER(DrawnPose) {}

// The sideways direction of a point seen from the camera at the origin (x over depth).
double Bearing(const engine::Vec3& p) {
    return double(p.x) / double(p.z);
}
bool TruthBearing(int stamp, double& out) {
    FrameTruth truth;
    if (!StampedTruth(stamp, truth) || truth.targets.empty()) return false;
    const EnginePose pose = ToEnginePose(truth.targets[0].pose);
    out = pose.position[0] / pose.position[2];
    return true;
}

// The stamp of the screen (rows from the bottom) as the camera image lies on it.
int ScreenStamp() {
    engine::Image shot = engine::Graphics::ReadScreen();
    cv::Mat bottomUp(shot.height, shot.width, CV_8UC4, shot.rgba.data());
    cv::Mat topDown;
    cv::flip(bottomUp, topDown, 0);
    return ReadStamp(topDown);
}

TEST(StampedSource, StampsReadBackAtAnyScaleAndPlainPicturesHaveNone) {
    struct Case {
        const char* name;
        int number;
        cv::Size size;
        double scale;
    };
    const Case cases[] = {{"first", 1, {640, 480}, 1.0},
                          {"all bits", (1 << kStampBits) - 1, {640, 480}, 1.0},
                          {"alternating", 0x2AAA, {320, 240}, 2.25},
                          {"portrait frame", 1234, {480, 640}, 0.75}};
    for (const Case& c : cases) {
        cv::Mat image(c.size, CV_8UC3, cv::Scalar(90, 120, 150));
        DrawStamp(image, c.number);
        cv::Mat scaled;
        cv::resize(image, scaled, cv::Size(), c.scale, c.scale, cv::INTER_LINEAR);
        EXPECT_EQ(ReadStamp(scaled), c.number) << c.name;
    }
    EXPECT_EQ(ReadStamp(cv::Mat(480, 640, CV_8UC3, cv::Scalar(200, 200, 200))), 0);
}

class PicturePose : public engine::test::GpuTest {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testing::TempDir;
        ok_ = !testing::MakeWineDataSet(*dir_, "merlot-full", {"merlot"}).empty();
        ArEngine::SetDataSetRoots({dir_->path().string()});
    }
    static void TearDownTestSuite() {
        ArEngine::SetDataSetRoots({});
        delete dir_;
    }
    static inline testing::TempDir* dir_ = nullptr;
    static inline bool ok_ = false;
};

TEST_F(PicturePose, ContentIsDrawnWithThePoseOfThePictureBehindItEveryFrame) {
    if (IsSkipped()) return;
    ASSERT_TRUE(ok_);
    engine::RenderPipeline::Install();
    engine::Graphics::SetScreenSize(640, 480);  // the camera image fills the screen
    engine::World world;
    ArEngine::SetThreaded(false);
    ArEngine::Initialize();
    world.Step();
    auto* cameraObject = world.CreateObject("ARCamera");
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->isMain = true;
    world.CreateObject("BackgroundPlane", &cameraObject->transform())
        ->AddComponent<VideoBackgroundBehaviour>();
    auto* arCamera = cameraObject->AddComponent<ArCameraBehaviour>();
    arCamera->SetEnabled(false);
    arCamera->fitClipPlanes = true;
    arCamera->cameraSource = "stamped:merlot-full";
    DataSet* dataSet = ArEngine::Tracker().CreateDataSet();
    ASSERT_TRUE(dataSet->Load("merlot-full"));
    ASSERT_TRUE(ArEngine::Tracker().ActivateDataSet(dataSet));
    ASSERT_TRUE(ArEngine::Tracker().Start());
    ASSERT_EQ(ArEngine::ImageTargets().size(), 1u);
    auto* content = world.CreateObject("Content", &ArEngine::ImageTargets()[0]->transform());
    content->transform().SetLocalScale(engine::Vec3(0.3f, 0.3f, 0.3f));
    content->AddComponent<engine::MeshFilter>()->SetSharedMesh(engine::Mesh::Cube());
    content->AddComponent<engine::MeshRenderer>();
    auto* drawn = content->AddComponent<DrawnPose>();
    arCamera->SetEnabled(true);

    // The stamp behind the content and the pose it was drawn with, frame by frame.
    struct Drawn {
        int frame, stamp;
        double bearing;
    };
    std::vector<Drawn> frames;
    constexpr int kFrames = 90;
    int previousStamp = 0;
    for (int i = 0; i < kFrames; ++i) {
        world.Step();
        const int stamp = ScreenStamp();
        ASSERT_NE(stamp, 0) << "frame " << i << ": no stamp behind the content";
        // One camera image a frame, none skipped or shown twice.
        if (previousStamp != 0) {
            EXPECT_EQ(stamp, previousStamp + 1) << "frame " << i;
        }
        previousStamp = stamp;
        if (drawn->frame == engine::Time::FrameCount()) {  // else not tracked this frame
            frames.push_back({i, stamp, Bearing(drawn->position)});
        }
    }
    // The label is found within the first frames and stays tracked.
    EXPECT_GT(frames.size(), std::size_t(kFrames * 3 / 4));
    // The label jumps at least 3 % of the frame's width a frame, a bearing step of 0.035 or more:
    // the pose drawn is that of the picture's own frame, well closer to it than to either
    // neighbour's.
    for (const Drawn& d : frames) {
        double here = 0, neighbour = 0;
        ASSERT_TRUE(TruthBearing(d.stamp, here)) << "stamp " << d.stamp;
        const double error = std::abs(d.bearing - here);
        EXPECT_LT(error, 0.01) << "frame " << d.frame << " stamp " << d.stamp;
        // The first picture has no frame before it, the last none after it.
        for (const int other : {d.stamp - 1, d.stamp + 1}) {
            if (other == 0 || (other == previousStamp + 1)) continue;
            ASSERT_TRUE(TruthBearing(other, neighbour)) << "stamp " << other;
            EXPECT_LT(error, std::abs(d.bearing - neighbour))
                << "frame " << d.frame << " stamp " << d.stamp << " against " << other;
        }
    }
}

}  // namespace
}  // namespace platform::ar
