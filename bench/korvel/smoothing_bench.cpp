// The pose filter on the real tracker: a label held still in front of the camera and the same
// label moving along a path (a hand moving the phone), at 30 frames a second. Prints, for the raw
// pose and the filtered pose, the jitter of the label's projected corners on the still label
// (standard deviation, px) and the lag on the moving one (frames behind the truth: the shift that
// best lines the corners up with the true ones), beside each other, against the goals: jitter at
// least 3x lower than raw, lag at most 2 frames. Then a Google benchmark of one filter step
// against copying the pose (the reference in the same run).
//
// Sensor noise: the synthetic renderer is nearly noise-free (the tracker alone jitters by under
// 0.2 px), while a webcam on a still label shows some 0.5 to 1.5 px of corner noise. So the
// tracker's corners get a Gaussian of sigma px in x and y, per corner and per frame, and the pose
// is solved again from them; the table gives sigma 0, 0.5, 1.0 and 1.5 px.
//
// Scene units and Smoothing: the filter's radii are in scene units (jitter 0.3, deviation cap
// 0.1), and it blends position and rotation together by the position step d over the jitter
// radius. The label is 8 cm wide, seen 0.17 m away (256 px). With 2.5 cm units the radius is
// 7.5 mm and the cap 2.5 mm: 1 px of corner noise moves the solved position by under a
// millimetre (most of the corner jitter is the rotation's), so the still label's wobble is taken
// at a weight of about 0.1 and mostly removed; a hand moves the label a millimetre or two a frame
// here, and the cap keeps the output within 2.5 mm of the measurement, under two frames of that.
// In metres every step counts as jitter and the anchor trails 12 frames behind; in centimetres
// the radii (3 mm, 1 mm) are the size of the motion itself and too little is removed. A lower
// Smoothing (0.2 against the filter's 0.6) measures better: the trend the Holt stage
// extrapolates follows the noise, and Smoothing feeds it back.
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
constexpr double kChosenPerMetre = 40;  // scene units of 2.5 cm
constexpr float kChosenSmoothing = 0.2f;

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

// What the tracker saw of a script: per frame its pose (metres) and the true corners.
struct Recording {
    std::vector<CvPose> poses;
    std::vector<Corners> truth;
};

Recording Record(const Label& label, const SyntheticScript& script, Intrinsics& lens) {
    SyntheticRenderer renderer(script, {label.art}, cv::Size(640, 480));
    Tracker tracker;
    tracker.SetTargets({label.model});
    lens = renderer.intrinsics();
    lens.calibrated = true;  // the renderer's own lens, as a calibrated camera would give
    Recording out;
    for (int i = 0; i < renderer.frameCount(); ++i) {
        const Frame frame = renderer.Render(i);
        const auto& results = tracker.Process(frame.image, lens);
        if (results.empty() || !IsFound(results[0].status) || !frame.truth ||
            frame.truth->targets.empty())
            continue;
        out.poses.push_back(results[0].pose);
        out.truth.push_back(frame.truth->targets[0].corners);
    }
    return out;
}

// Sensor noise as a webcam shows it on a still label: each corner of the tracked label moves
// by a Gaussian of `sigmaPx` pixels in x and y, independently per frame, and the pose is solved
// again from the four noisy corners (started at the tracker's pose, so it never flips).
std::vector<CvPose> AddCornerNoise(const Recording& rec, const Label& label, const Intrinsics& lens,
                                   double sigmaPx, std::uint32_t seed) {
    if (sigmaPx <= 0) return rec.poses;
    const cv::Matx33d camera(lens.fx, 0, lens.cx, 0, lens.fy, lens.cy, 0, 0, 1);
    const std::vector<cv::Point3d> model = label.model->geometry.ModelCorners();
    cv::RNG rng(seed);
    std::vector<CvPose> out;
    out.reserve(rec.poses.size());
    for (const CvPose& pose : rec.poses) {
        const Corners c = ProjectCorners(label.model->geometry, pose, lens);
        std::vector<cv::Point2d> noisy;
        for (const auto& p : c)
            noisy.emplace_back(p.x + rng.gaussian(sigmaPx), p.y + rng.gaussian(sigmaPx));
        cv::Vec3d rvec, tvec = pose.translation;
        cv::Rodrigues(pose.rotation, rvec);
        cv::solvePnP(model, noisy, camera, cv::noArray(), rvec, tvec, true, cv::SOLVEPNP_ITERATIVE);
        CvPose solved;
        cv::Rodrigues(rvec, solved.rotation);
        solved.translation = tvec;
        out.push_back(solved);
    }
    return out;
}

struct Track {
    std::vector<Corners> raw, filtered;
};

// Runs raw poses through the filter in scene units of 1 / unitsPerMetre m, and projects both
// poses through the same lens, so the two differ only by the filter.
Track Filter(const Label& label, const std::vector<CvPose>& poses, const Intrinsics& lens,
             korvel::TransformSmoother& smoother, double unitsPerMetre) {
    smoother.Init();
    Track out;
    for (const CvPose& pose : poses) {
        const cv::Vec3d p = pose.translation * unitsPerMetre;
        const korvel::Point raw({float(p[0]), float(p[1]), float(p[2])}, ToQuat(pose.rotation));
        const korvel::Point f = smoother.UpdatePoint(raw, raw, smoother.SmoothingParameters());
        CvPose filtered;
        filtered.rotation = ToMatrix(f.Rotation);
        filtered.translation = cv::Vec3d(f.Position.x, f.Position.y, f.Position.z) / unitsPerMetre;
        out.raw.push_back(ProjectCorners(label.model->geometry, pose, lens));
        out.filtered.push_back(ProjectCorners(label.model->geometry, filtered, lens));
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
    for (int tenths = 0; tenths <= 300; ++tenths) {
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

struct Figures {
    double jitterRaw, jitterFiltered, lagRaw, lagFiltered;
    double ratio() const { return jitterRaw / std::max(1e-9, jitterFiltered); }
    bool met() const { return ratio() >= 3 && lagFiltered <= 2.0; }
};

struct Params {
    double perMetre;  // scene units per metre
    float smoothing, correction, prediction, jitterRadius, maxDeviation;
};

Figures Measure(const Label& label, const Intrinsics& lens, const std::vector<CvPose>& still,
                const std::vector<CvPose>& moving, const std::vector<Corners>& movingTruth,
                const Params& p) {
    gSmoother->Smoothing = p.smoothing;
    gSmoother->Correction = p.correction;
    gSmoother->Prediction = p.prediction;
    gSmoother->JitterRadius = p.jitterRadius;
    gSmoother->MaxDeviationRadius = p.maxDeviation;
    const Track s = Filter(label, still, lens, *gSmoother, p.perMetre);
    const Track m = Filter(label, moving, lens, *gSmoother, p.perMetre);
    return {Jitter(s.raw, 10), Jitter(s.filtered, 10), Lag(m.raw, movingTruth),
            Lag(m.filtered, movingTruth)};
}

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

    Intrinsics lens;
    const Recording still = Record(label, Still(), lens);
    const Recording moving = Record(label, Moving(), lens);
    std::printf(
        "\nPose smoothing on the tracker, %d fps; still label %zu frames, moving label %zu "
        "frames tracked\n",
        kFps, still.poses.size(), moving.poses.size());
    if (!still.truth.empty())
        std::printf("label 8 cm wide, %.0f px wide on the %dx%d camera, %.2f m away\n",
                    double(cv::norm(still.truth[0][1] - still.truth[0][0])), lens.width,
                    lens.height, still.poses[0].translation[2]);
    struct Row {
        const char* unit;
        double perMetre;
        float smoothing;
        const char* note;
    };
    // The filter's own defaults (Correction 0.6, Prediction 0.25, jitter radius 0.3, deviation
    // cap 0.1 scene units) throughout; the scene unit and TrackerSmoother.Smoothing vary.
    const Row rows[] = {{"m", 1, 0.6f, "defaults, metres"},
                        {"dm", 10, 0.6f, ""},
                        {"cm", 100, 0.6f, ""},
                        {"cm", 100, 0.2f, ""},
                        {"2 cm", 50, 0.2f, ""},
                        {"2.5 cm", kChosenPerMetre, 0.6f, ""},
                        {"2.5 cm", kChosenPerMetre, 0.0f, ""},
                        {"2.5 cm", kChosenPerMetre, kChosenSmoothing, "chosen"},
                        {"3.3 cm", 30, 0.2f, ""}};
    bool chosenMet = true;
    for (double sigma : {0.0, 0.5, 1.0, 1.5}) {
        const auto s = AddCornerNoise(still, label, lens, sigma, 1234u);
        const auto m = AddCornerNoise(moving, label, lens, sigma, 4321u);
        std::printf("\ncorner noise %s\n", sigma > 0 ? (std::to_string(sigma).substr(0, 3) +
                                                        " px (sigma, x and y of each corner)")
                                                           .c_str()
                                                     : "none (the tracker's own)");
        std::printf("  %-7s %-9s %9s %9s %7s %8s %8s  %s\n", "unit", "Smoothing", "jit raw",
                    "filtered", "ratio", "lag raw", "filtered", "goals (>= 3x, <= 2 fr)");
        for (const Row& r : rows) {
            const Figures f = Measure(label, lens, s, m, moving.truth,
                                      {r.perMetre, r.smoothing, 0.6f, 0.25f, 0.3f, 0.1f});
            if (r.perMetre == kChosenPerMetre && r.smoothing == kChosenSmoothing && sigma >= 1)
                chosenMet = chosenMet && f.met();
            std::printf(
                "  %-7s %-9.2f %6.3f px %6.3f px %6.2fx %5.1f fr %5.1f fr  %-11s %s\n", r.unit,
                r.smoothing, f.jitterRaw, f.jitterFiltered, f.ratio(), f.lagRaw, f.lagFiltered,
                f.met() ? "met"
                        : (f.ratio() >= 3 ? "lag missed"
                                          : (f.lagFiltered <= 2 ? "jitter missed" : "both missed")),
                r.note);
        }
    }
    std::printf(
        "\nchosen (2.5 cm scene units, Smoothing %.1f): goals %s at 1.0 and 1.5 px of "
        "corner noise\n\n",
        double(kChosenSmoothing), chosenMet ? "met" : "NOT met");
    std::error_code ec;
    fs::remove_all(dir, ec);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
