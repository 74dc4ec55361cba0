// Lag between the picture and the pose in a window: the tracker on its worker thread (as a window
// run of the app has it), a stamped synthetic camera (platform/ar/vision/stamped_source.h) and
// content on the tracked label. Every frame the stamp of the camera image drawn behind the content
// is read back from the screen, and the pose the content was drawn with is matched to the truth
// of the nearest stamped frame: the lag is how many camera frames the pose is older (positive) or
// newer than the picture. Frames are paced at 60 a second; the camera gives about 30.
// Goal: at most one frame.
//
//   picture_lag_bench [--frames N] [--backend window|headless] [--fps F]
// The window backend needs a display (e.g. xvfb-run picture_lag_bench).
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <opencv2/core.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/graphics.h"
#include "engine/gfx/mesh.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/render_callbacks.h"
#include "engine/gfx/render_pipeline.h"
#include "engine/host/host.h"
#include "engine/scene/world.h"
#include "platform/ar/components/ar_camera.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/ar/components/image_target.h"
#include "platform/ar/components/image_tracker.h"
#include "platform/ar/components/video_background.h"
#include "platform/ar/vision/stamped_source.h"
#include "tests/platform/ar/ar_test_data.h"

namespace {

using namespace platform::ar;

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

// Where a point lies as seen from the camera at the origin (x and y over depth).
cv::Vec2d Direction(double x, double y, double z) {
    return {x / z, y / z};
}

bool TruthDirection(int stamp, cv::Vec2d& out) {
    FrameTruth truth;
    if (stamp <= 0 || !StampedTruth(stamp, truth) || truth.targets.empty()) return false;
    const EnginePose pose = ToEnginePose(truth.targets[0].pose);
    out = Direction(pose.position[0], pose.position[1], pose.position[2]);
    return true;
}

int ScreenStamp() {
    engine::Image shot = engine::Graphics::ReadScreen();
    cv::Mat bottomUp(shot.height, shot.width, CV_8UC4, shot.rgba.data());
    cv::Mat topDown;
    cv::flip(bottomUp, topDown, 0);
    return ReadStamp(topDown);
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 600;
    double fps = 60;
    std::string backend = "window";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--frames")
            frames = std::atoi(argv[i + 1]);
        else if (flag == "--backend")
            backend = argv[i + 1];
        else if (flag == "--fps")
            fps = std::atof(argv[i + 1]);
        else {
            std::fprintf(stderr, "picture_lag_bench: unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    if (backend == "window" && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::printf("picture_lag_bench: skipped: no display (run it under xvfb-run)\n");
        return 0;
    }
    engine::Log::SetLevel(engine::LogType::Warning);
    testing::TempDir dir;
    if (testing::MakeWineDataSet(dir, "merlot-full", {"merlot"}).empty()) {
        std::fprintf(stderr, "picture_lag_bench: the data set cannot be made\n");
        return 1;
    }
    ArEngine::SetDataSetRoots({dir.path().string()});
    engine::RenderPipeline::Install();
    engine::host::HostOptions options;
    options.backend = backend;
    options.width = 640;  // the camera image fills the screen
    options.height = 480;
    std::string error;
    auto host = engine::host::Host::Create(options, error);
    if (!host) {
        std::fprintf(stderr, "picture_lag_bench: %s\n", error.c_str());
        return 1;
    }
    int code = 0;
    {
        engine::World world;
        host->Attach(world);
        ArEngine::SetThreaded(true);
        ArEngine::Initialize();
        world.Step();
        auto* cameraObject = world.CreateObject("ARCamera");
        cameraObject->AddComponent<engine::Camera>()->isMain = true;
        world.CreateObject("BackgroundPlane", &cameraObject->transform())
            ->AddComponent<VideoBackgroundBehaviour>();
        auto* arCamera = cameraObject->AddComponent<ArCameraBehaviour>();
        arCamera->SetEnabled(false);
        arCamera->fitClipPlanes = true;
        arCamera->cameraSource = "stamped:merlot-full";
        DataSet* dataSet = ArEngine::Tracker().CreateDataSet();
        if (!dataSet->Load("merlot-full") || !ArEngine::Tracker().ActivateDataSet(dataSet) ||
            !ArEngine::Tracker().Start() || ArEngine::ImageTargets().empty()) {
            std::fprintf(stderr, "picture_lag_bench: the tracker cannot start\n");
            return 1;
        }
        auto* content = world.CreateObject("Content", &ArEngine::ImageTargets()[0]->transform());
        content->transform().SetLocalScale(engine::Vec3(0.3f, 0.3f, 0.3f));
        content->AddComponent<engine::MeshFilter>()->SetSharedMesh(engine::Mesh::Cube());
        content->AddComponent<engine::MeshRenderer>();
        auto* drawn = content->AddComponent<DrawnPose>();
        arCamera->SetEnabled(true);

        struct Sample {
            int stamp;
            cv::Vec2d used;
        };
        std::vector<Sample> samples;
        int unstamped = 0, untracked = 0;
        const auto period = std::chrono::duration<double>(1.0 / fps);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < frames && host->open(); ++i) {
            world.Step();
            const int stamp = ScreenStamp();
            if (stamp == 0) {
                ++unstamped;  // no camera image yet
            } else if (drawn->frame != engine::Time::FrameCount()) {
                ++untracked;
            } else {
                const engine::Vec3 p = drawn->position;
                samples.push_back({stamp, Direction(p.x, p.y, p.z)});
            }
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
            std::this_thread::sleep_until(next);
        }
        // Nearest truth within 8 camera frames either way (the stamped path does not come back
        // to a pose within 9 frames).
        std::map<int, int> lags;
        int unmatched = 0;
        double worstError = 0;
        for (const Sample& s : samples) {
            int best = 0;
            double bestDistance = 1e9;
            for (int k = -8; k <= 8; ++k) {
                cv::Vec2d truth;
                if (!TruthDirection(s.stamp + k, truth)) continue;
                const double d = cv::norm(s.used - truth);
                if (d < bestDistance) bestDistance = d, best = k;
            }
            if (bestDistance > 0.01) {
                ++unmatched;
                continue;
            }
            worstError = std::max(worstError, bestDistance);
            ++lags[-best];  // a pose of an earlier frame is a positive lag
        }
        std::printf(
            "picture_lag_bench: %s backend, tracker on its worker thread, %d frames at %.0f "
            "a second\n",
            host->backendName().c_str(), frames, fps);
        std::printf(
            "frames without a camera image yet %d, without the label tracked %d, pose "
            "matching no frame %d\n",
            unstamped, untracked, unmatched);
        std::printf("lag of the pose behind the picture, in camera frames:\n");
        int worst = 0;
        for (const auto& [lag, count] : lags) {
            std::printf("  %+d: %d frames (%.1f %%)\n", lag, count,
                        100.0 * count / double(samples.size() - unmatched));
            worst = std::max(worst, std::abs(lag));
        }
        std::printf("largest lag %d frame(s), worst direction error %.4f; goal: at most 1\n", worst,
                    worstError);
        if (samples.empty() || worst > 1) code = 1;
    }
    return code;
}
