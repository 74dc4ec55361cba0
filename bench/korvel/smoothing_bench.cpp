// The pose filter on the real tracker: a label held still in front of the camera with sensor
// noise (the synthetic renderer's per-frame noise) and the same label moving along a path, at
// 30 frames a second. Prints, for the raw tracker pose and for the filtered pose, the jitter of
// the label's projected corners (standard deviation, px) and the lag behind the truth (frames,
// the shift that best lines the corners up with the true ones), beside each other, and checks
// the goals: jitter at least 3x lower than raw, lag at most 2 frames. Then a Google benchmark of
// one filter step against copying the pose (the reference in the same run).
//
// Scene units: centimetres. The filter's stated radii (jitter 0.3, deviation cap 0.1) are in
// scene units; a tracker pose in centimetres makes them 3 mm and 1 mm for a label 8 cm wide,
// about 0.2 m away: frame-to-frame noise falls inside the jitter radius and is blended away,
// real motion (several millimetres a frame) leaves it and passes, and the cap keeps the
// prediction within a millimetre of the measurement. In metres the same radii would be 30 cm and
// 10 cm: every step would count as jitter and the anchor would trail far behind.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "korvel/tracking/transform_smoother.h"
#include "platform/ar/vision/synthetic.h"
#include "platform/ar/vision/target_geometry.h"
#include "platform/ar/vision/tracker.h"
#include "tools/dataset/compiler.h"
#include "tools/labels/label_art.h"

namespace {

using namespace platform::ar;
namespace fs = std::filesystem;

constexpr int kFps = 30;

struct Label {
    std::shared_ptr<const TargetModel> model;
    LabelArt art;
};

Label MakeLabel(const fs::path& dir) {
    fs::create_directories(dir);
    const auto* wine = tools::labels::FindWine("merlot");
    cv::imwrite((dir / "label.png").string(), tools::labels::FullLabel(*wine));
    Manifest m;
    m.name = "smoothing";
    ManifestTarget t;
    t.name = wine->fullTarget;
    t.image = "label.png";
    t.width = 0.08;
    m.targets.push_back(t);
    std::string error;
    SaveManifest(m, (dir / kManifestFileName).string(), error);
    const auto built = tools::dataset::Build((dir / kManifestFileName).string());
    DataSetData data;
    if (!built.ok || !LoadDataSetData(dir.string(), {}, data, error)) {
        std::fprintf(stderr, "smoothing_bench: cannot build the data set: %s%s\n",
                     built.error.c_str(), error.c_str());
        std::exit(1);
    }
    Label label;
    label.art = {data.targets[0].name, data.targets[0].imagePath,
                 cv::imread(data.targets[0].imagePath), data.targets[0].geometry};
    label.model = std::make_shared<const TargetModel>(std::move(data.targets[0]));
    return label;
}

engine::Quat ToQuat(const cv::Matx33d& r) {
    cv::Vec3d rvec;
    cv::Rodrigues(r, rvec);
    const double angle = cv::norm(rvec);
    if (angle < 1e-12) return engine::Quat::Identity();
    const cv::Vec3d axis = rvec / angle;
    const double s = std::sin(angle / 2);
    return {float(axis[0] * s), float(axis[1] * s), float(axis[2] * s), float(std::cos(angle / 2))};
}

cv::Matx33d ToMatrix(const engine::Quat& q) {
    const engine::Quat n = q.normalized();
    const double x = n.x, y = n.y, z = n.z, w = n.w;
    return {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
            2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
            2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
}

struct Track {
    std::vector<Corners> truth, raw, filtered;
};

// Runs a script through the tracker and the filter; the filter sees poses in scene units of
// 1 / unitsPerMetre m. `extraNoise` adds sensor noise (sigma, grey levels) to every frame.
Track Run(const Label& label, const SyntheticScript& script, korvel::TransformSmoother& smoother,
          double unitsPerMetre, double extraNoise) {
    SyntheticRenderer renderer(script, {label.art}, cv::Size(640, 480));
    Tracker tracker;
    tracker.SetTargets({label.model});
    smoother.Init();
    Intrinsics lens = renderer.intrinsics();
    lens.calibrated = true;
    Track out;
    for (int i = 0; i < renderer.frameCount(); ++i) {
        Frame frame = renderer.Render(i);
        if (extraNoise > 0) {
            cv::RNG rng(1234u + std::uint32_t(i));
            cv::Mat noise(frame.image.size(), CV_16SC3);
            rng.fill(noise, cv::RNG::NORMAL, 0, extraNoise);
            cv::Mat noisy;
            cv::add(frame.image, noise, noisy, cv::noArray(), CV_8UC3);
            frame.image = noisy;
        }
        const auto& results = tracker.Process(frame.image, lens);
        if (results.empty() || !IsFound(results[0].status) || !frame.truth ||
            frame.truth->targets.empty())
            continue;
        const CvPose& pose = results[0].pose;
        const cv::Vec3d p = pose.translation * unitsPerMetre;
        const korvel::Point raw({float(p[0]), float(p[1]), float(p[2])}, ToQuat(pose.rotation));
        const korvel::Point f = smoother.UpdatePoint(raw, raw, smoother.SmoothingParameters());
        CvPose filtered;
        filtered.rotation = ToMatrix(f.Rotation);
        filtered.translation = cv::Vec3d(f.Position.x, f.Position.y, f.Position.z) / unitsPerMetre;
        out.truth.push_back(frame.truth->targets[0].corners);
        // Both poses through the renderer's lens (given to the tracker as calibrated), so the two
        // differ only by the filter.
        const Intrinsics& k = lens;
        out.raw.push_back(ProjectCorners(label.model->geometry, pose, k));
        out.filtered.push_back(ProjectCorners(label.model->geometry, filtered, k));
    }
    return out;
}

// Standard deviation of the corners over frames (the root of the mean variance of the eight
// coordinates), after the first `skip` frames.
double Jitter(const std::vector<Corners>& c, std::size_t skip) {
    double total = 0;
    for (int k = 0; k < 4; ++k)
        for (int axis = 0; axis < 2; ++axis) {
            double sum = 0, sq = 0;
            std::size_t n = 0;
            for (std::size_t i = skip; i < c.size(); ++i) {
                const double v = axis ? c[i][k].y : c[i][k].x;
                sum += v, sq += v * v, ++n;
            }
            const double mean = sum / double(n);
            total += sq / double(n) - mean * mean;
        }
    return std::sqrt(std::max(0.0, total / 8));
}

// The shift (frames, in tenths) that minimises the mean corner distance between `c[i]` and the
// truth at frame i - shift (interpolated).
double Lag(const std::vector<Corners>& c, const std::vector<Corners>& truth) {
    double best = 0, bestError = 1e30;
    for (int tenths = 0; tenths <= 100; ++tenths) {
        const double s = tenths / 10.0;
        double error = 0;
        int n = 0;
        for (std::size_t i = 12; i < c.size(); ++i) {
            const double at = double(i) - s;
            const auto lo = std::size_t(std::floor(at));
            const double f = at - double(lo);
            if (lo + 1 >= truth.size()) continue;
            for (int k = 0; k < 4; ++k) {
                const cv::Point2f t = truth[lo][k] * float(1 - f) + truth[lo + 1][k] * float(f);
                error += cv::norm(c[i][k] - t);
            }
            ++n;
        }
        error /= std::max(1, n);
        if (error < bestError) bestError = error, best = s;
    }
    return best;
}

SyntheticScript Still() {
    SyntheticScript s;
    s.name = "still";
    s.frames = 150;
    s.shot = [](int, int) {
        Shot shot;
        shot.coverage = 0.25;
        shot.yaw = 10;
        return shot;
    };
    return s;
}

// Across the frame and back every 4 s, with a slow turn: a hand moving the phone.
SyntheticScript Moving() {
    SyntheticScript s;
    s.name = "moving";
    s.frames = 8 * kFps;
    s.shot = [](int i, int) {
        Shot shot;
        const double t = double(i) / kFps;
        shot.coverage = 0.25;
        shot.cx = 0.5 + 0.12 * std::sin(2 * CV_PI * t / 4);
        shot.cy = 0.5 + 0.05 * std::sin(2 * CV_PI * t / 3);
        shot.yaw = 15 * std::sin(2 * CV_PI * t / 5);
        return shot;
    };
    return s;
}

engine::World* gWorld = nullptr;
korvel::TransformSmoother* gSmoother = nullptr;

void BM_FilterStep(benchmark::State& state) {
    const korvel::Point raw({1, 2, 20}, engine::Quat::Euler(5, 10, 0));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            gSmoother->UpdatePoint(raw, raw, gSmoother->SmoothingParameters()));
}
BENCHMARK(BM_FilterStep);

void BM_CopyPose(benchmark::State& state) {  // the reference: taking the raw pose as it is
    korvel::Point raw({1, 2, 20}, engine::Quat::Euler(5, 10, 0));
    for (auto _ : state) {
        korvel::Point copy = raw;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyPose);

}  // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1);
    engine::Log::SetLevel(engine::LogType::Warning);  // the filter logs each jitter step
    const fs::path dir =
        fs::temp_directory_path() / ("korvel-smoothing-" + std::to_string(::getpid()));
    const Label label = MakeLabel(dir);
    engine::World world;
    gWorld = &world;
    gSmoother = world.CreateObject("Label")->AddComponent<korvel::TransformSmoother>();

    std::printf(
        "\nPose smoothing on the tracker (Smoothing 0.6, Correction 0.6, Prediction 0.25, jitter "
        "radius 0.3,"
        " deviation cap 0.1, in scene units), %d fps; still label 150 frames, moving label %d "
        "frames\n",
        kFps, 8 * kFps);
    std::printf("%-12s %-10s %10s %10s %7s %9s %9s  %s\n", "scene unit", "noise", "jitter raw",
                "filtered", "ratio", "lag raw", "filtered", "goals (>= 3x, <= 2 frames)");
    struct Setting {
        const char* unit;
        double perMetre;
        double noise;
    };
    bool chosenMet = false;
    for (const Setting& s : {Setting{"cm (chosen)", 100, 0}, Setting{"cm (chosen)", 100, 12},
                             Setting{"5 cm", 20, 0}, Setting{"5 cm", 20, 12}, Setting{"dm", 10, 0},
                             Setting{"dm", 10, 12}, Setting{"mm", 1000, 0}}) {
        const Track still = Run(label, Still(), *gSmoother, s.perMetre, s.noise);
        const Track moving = Run(label, Moving(), *gSmoother, s.perMetre, s.noise);
        const double jr = Jitter(still.raw, 10), jf = Jitter(still.filtered, 10);
        const double lr = Lag(moving.raw, moving.truth), lf = Lag(moving.filtered, moving.truth);
        const bool met = jr >= 3 * jf && lf <= 2.0;
        if (s.perMetre == 100 && s.noise == 0) chosenMet = met;
        std::printf(
            "%-12s %-10s %7.3f px %7.3f px %6.2fx %6.1f fr %6.1f fr  %s\n", s.unit,
            s.noise > 0 ? "sigma 12" : "renderer", jr, jf, jr / std::max(1e-9, jf), lr, lf,
            met ? "met"
                : (jr >= 3 * jf ? "lag missed" : (lf <= 2.0 ? "jitter missed" : "both missed")));
    }
    std::printf("chosen scene unit (cm): goals %s\n\n",
                chosenMet ? "met" : "not met (see the table)");
    std::error_code ec;
    fs::remove_all(dir, ec);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
