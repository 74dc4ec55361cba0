// Accuracy and speed of the image-target tracker on synthetic sequences of the eight wine labels
// (15 % to 90 % of the frame, turned and tilted up to 60 degrees, shake, blur, light changes,
// 30 % covered, leaving and coming back; on a plane and on a bottle), side by side in the same run
// with a plain per-frame detector. Prints tables of both, checks the goals, draws a plot
// (--plot=PATH, default ar_bench.png), then runs the per-frame timings as Google benchmarks
// (--timings-only skips the tables). --steady-shake runs the tables with the tracker's cheaper
// following of a shaking hand; its timing is always run beside the default one. --dump=PATH
// writes the tracker's results of every frame of the tables (to compare two builds); --rounds=N
// times the tracker over N rounds of its sequence (default 8).
// Everything on one core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench/ar/plain_detector.h"
#include "platform/ar/vision/camera_source.h"
#include "platform/ar/vision/evaluation.h"
#include "platform/ar/vision/synthetic.h"
#include "platform/ar/vision/tracker.h"
#include "tools/dataset/compiler.h"
#include "tools/labels/label_art.h"

namespace {

using namespace platform::ar;
namespace fs = std::filesystem;

// Both vectors are filled in the same pass over the compiled targets, so index i is the same label
// in each. The models go to the tracker and the plain detector, the art to the camera source that
// draws the sequences. Keep the two in step when adding or dropping a label.
struct WineSet {
    std::vector<std::shared_ptr<const TargetModel>> models;
    std::vector<LabelArt> art;
};

// The eight full labels as one data set, flat or wrapped on a bottle, compiled into `dir`.
WineSet MakeWines(const fs::path& dir, bool bottle) {
    fs::create_directories(dir);
    Manifest m;
    m.name = bottle ? "wines-bottle" : "wines-flat";
    for (const auto& w : tools::labels::Wines()) {
        cv::imwrite((dir / (w.fullTarget + ".png")).string(), tools::labels::FullLabel(w));
        ManifestTarget t;
        t.name = w.fullTarget;
        t.image = w.fullTarget + ".png";
        t.width = 0.08;
        t.bottle = bottle;
        t.topRadius = t.bottomRadius = 0.04;
        m.targets.push_back(t);
    }
    std::string error;
    SaveManifest(m, (dir / kManifestFileName).string(), error);
    // Build is given only the path of the manifest, so the label pictures and the manifest have to
    // be on disk before this call. The load below runs only if the build succeeded, because ||
    // stops at the first failure.
    const auto built = tools::dataset::Build((dir / kManifestFileName).string());
    DataSetData data;
    if (!built.ok || !LoadDataSetData(dir.string(), {}, data, error)) {
        std::fprintf(stderr, "ar_bench: cannot build the wine data set: %s%s\n",
                     built.error.c_str(), error.c_str());
        std::exit(1);
    }
    WineSet set;
    for (auto& t : data.targets) {
        // The art entry is taken before the target is moved into its model on the next line.
        // Swapped round, the name, path and geometry would be read from a moved-from object.
        set.art.push_back({t.name, t.imagePath, {}, t.geometry});
        set.models.push_back(std::make_shared<const TargetModel>(std::move(t)));
    }
    return set;
}

struct Row {
    std::string name;
    Evaluation ours, plain;
};

// The tracker's settings for the tables (--steady-shake: the cheaper following of a shaking
// hand).
TrackerSettings gSettings;

// Null unless --dump is given, and DumpFrame then returns at once. It is opened while the options
// are read and closed at the end of main.
std::FILE* gDump = nullptr;
int gRounds = 8;  // of the timing sequence, per tracking benchmark

// Writes one line per frame: the spec and frame number, then for each found target its index,
// status, point count and corners to three decimals. A frame without a find still gets its line,
// so the dumps of two builds stay aligned and can be compared line by line.
void DumpFrame(const std::string& spec, int frame, const std::vector<TargetResult>& results) {
    if (!gDump) return;
    std::fprintf(gDump, "%s %d", spec.c_str(), frame);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& r = results[i];
        if (!IsFound(r.status)) continue;
        std::fprintf(gDump, " | %zu %d %d", i, int(r.status), r.points);
        for (const auto& c : r.corners) std::fprintf(gDump, " %.3f %.3f", c.x, c.y);
    }
    std::fprintf(gDump, "\n");
}

// Starts from the default settings and changes two of them. The --steady-shake option and the
// TrackingSteadyShake benchmark both take their settings from here, so the tables and the timing
// describe the same mode.
TrackerSettings SteadyShake() {
    TrackerSettings s;
    s.steadyPrediction = true;
    s.fastKeptShare = 0.95;
    return s;
}

// Runs one synthetic sequence through the tracker and the plain detector.
Row RunSequence(const std::string& spec, const WineSet& set) {
    std::string error;
    // The part after "synthetic:" names the script, then the label after a slash, with an optional
    // "@" and frame size, as in shake/merlot-full@1280x720. The art supplies the pictures to draw,
    // so it must come from the same set as the models that are searched for.
    auto source = MakeCameraSource("synthetic:" + spec, set.art, error);
    if (!source || !source->Open(error)) {
        std::fprintf(stderr, "ar_bench: %s\n", error.c_str());
        std::exit(1);
    }
    // A new tracker and detector are made for each sequence, so no followed label or timing
    // carries over from one row of the table to the next.
    Tracker tracker(gSettings);
    tracker.SetTargets(set.models);
    bench::ar::PlainDetector plain;
    plain.SetTargets(set.models);
    Evaluator ours, reference;
    Frame frame;
    for (int n = 0; source->Read(frame); ++n) {
        const auto& r = tracker.Process(frame.image, source->intrinsics());
        DumpFrame(spec, n, r);
        // The stats are read straight after Process, while they still describe this frame; they
        // change with the next one.
        ours.Add(frame, r, tracker.stats());
        const auto& p = plain.Process(frame.image);
        // The plain detector follows nothing from frame to frame, so each of its frames is entered
        // as a full detection with its whole time in detectMs. Its detectFrames can then stand for
        // the number of all frames, which PerFrameOverAll divides by.
        FrameStats ps;
        ps.fullDetection = true;
        ps.detectMs = plain.lastMs();
        reference.Add(frame, p, ps);
    }
    return {spec, ours.Finish(), reference.Finish()};
}

void PrintRow(const char* label, const Evaluation& o, const Evaluation& p) {
    // The widths here have to agree with those in Header. A pair such as ours/plain printed with
    // %5d/%-5d takes 5 + 1 + 5 = 11 characters, which is why its heading is %11s.
    std::printf("%-22s %6d %6.1f%% %6.1f%% %6.2f %6.2f %5d %5d/%-5d %5d/%-5d %7.2f %7.2f %7.2f\n",
                label, o.eligible, 100 * o.SuccessRate(), 100 * p.SuccessRate(), o.MeanError(),
                p.MeanError(), o.MaxEntryDelay(), o.falsePositiveFrames, p.falsePositiveFrames,
                o.wrongTarget, p.wrongTarget, o.MeanDetectMs(), o.MeanTrackMs(), p.MeanDetectMs());
}

void Header(const char* title) {
    std::printf("\n%s\n%-22s %6s %7s %7s %6s %6s %5s %11s %11s %7s %7s %7s\n", title, "sequence",
                "frames", "ours", "plain", "err", "errP", "entry", "emptyFP", "wrongLabel",
                "det ms", "trk ms", "plainMs");
}

struct Timing {
    double detect = 0, track = 0, plain = 0;
    double allFrames = 0;  // ours per frame over every frame, detection frames included
};

// Our time per frame over every frame the plain detector also ran on (the same frames: it runs
// on each one), full detections and tracked frames that ran a detection included.
double PerFrameOverAll(const Evaluation& ours, const Evaluation& plain) {
    // With 200 ms spent detecting and 180 ms tracking over 100 plain frames this gives 3.8 ms per
    // frame. Dividing by our own detection or tracking count instead would hide how often the dear
    // frames occur. Without frames the result is 0.
    return plain.detectFrames ? (ours.detectMs + ours.trackMs) / plain.detectFrames : 0;
}

cv::Mat Plot(const std::vector<std::pair<std::string, std::pair<double, double>>>& success,
             const std::map<std::string, Timing>& timing) {
    const int w = 1200, h = 520;
    cv::Mat img(h, w, CV_8UC3, cv::Scalar(255, 255, 255));
    // OpenCV colours are in blue, green, red order, so these are blue for the tracker, red for the
    // plain detector and green for steady tracking.
    const cv::Scalar ours(200, 120, 30), plain(60, 60, 200), trackColour(60, 170, 60),
        ink(30, 30, 30);
    const auto text = [&](const std::string& s, cv::Point p, double scale = 0.45) {
        cv::putText(img, s, p, cv::FONT_HERSHEY_SIMPLEX, scale, ink, 1, cv::LINE_AA);
    };
    // Left: success rate per condition (frames with a label over a quarter of the frame).
    const cv::Rect left(60, 50, 700, 380);
    text("Success rate (corner error <= 5 px), label >= 25 % of the frame, plane + bottle",
         {20, 25}, 0.5);
    for (int pct = 0; pct <= 100; pct += 25) {
        // Image rows count downwards, so heights are taken off the bottom edge of the panel. The
        // bottom is at 50 + 380 = 430, and the 25 % line lies at 430 - 95 = 335.
        const int y = left.y + left.height - pct * left.height / 100;
        cv::line(img, {left.x, y}, {left.x + left.width, y}, cv::Scalar(220, 220, 220), 1);
        text(std::to_string(pct) + "%", {left.x - 45, y + 5});
    }
    const int n = int(success.size());
    // Each condition gets an equal slot. Eight of them give 700 / 8 = 87 pixels, with a margin of
    // 14 and two bars of 29. The max keeps an empty list from dividing by zero.
    const int slot = left.width / std::max(1, n);
    for (int i = 0; i < n; ++i) {
        const int x = left.x + i * slot + slot / 6;
        const int bw = slot / 3;
        const auto bar = [&](double v, int dx, cv::Scalar c) {
            // The value is a share from 0 to 1, so 0.95 gives a bar of 361 of the 380 pixels. A
            // larger value would run out of the panel.
            const int bh = int(v * left.height);
            cv::rectangle(img, cv::Rect(x + dx, left.y + left.height - bh, bw, bh), c, -1);
        };
        bar(success[i].second.first, 0, ours);
        bar(success[i].second.second, bw, plain);
        cv::putText(img, success[i].first, {x - 4, left.y + left.height + 18},
                    cv::FONT_HERSHEY_SIMPLEX, 0.38, ink, 1, cv::LINE_AA);
    }
    cv::rectangle(img, cv::Rect(left.x, h - 40, 14, 14), ours, -1);
    text("tracker", {left.x + 20, h - 28});
    cv::rectangle(img, cv::Rect(left.x + 110, h - 40, 14, 14), plain, -1);
    text("plain per-frame detector", {left.x + 130, h - 28});
    // Right: time per frame on one core.
    const cv::Rect right(850, 50, 320, 380);
    text("ms per frame, one core", {850, 25}, 0.5);
    double top = 1;
    // Both sizes share one scale, so their bars can be compared directly. With a top of 20 ms, a 5
    // ms bar is 5 / 20 * 380 = 95 pixels high. Starting top at 1 rules out a division by zero.
    for (const auto& [k, t] : timing) top = std::max({top, t.detect, t.plain});
    int gi = 0;
    // The map is ordered by its text keys, so "1280x720" comes before "640x480" and is drawn on
    // the left.
    for (const auto& [k, t] : timing) {
        // Half the panel, 160 pixels, goes to each size, which holds three bars at a spacing of
        // 40. The layout has room for two sizes; a third would fall outside the panel.
        const int x = right.x + gi * (right.width / 2) + 10;
        const int bw = 40;
        const std::pair<double, cv::Scalar> bars[] = {
            {t.detect, ours}, {t.track, trackColour}, {t.plain, plain}};
        for (int b = 0; b < 3; ++b) {
            const int bh = int(bars[b].first / top * right.height);
            cv::rectangle(img, cv::Rect(x + b * bw, right.y + right.height - bh, bw - 6, bh),
                          bars[b].second, -1);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.1f", bars[b].first);
            text(buf, {x + b * bw, right.y + right.height - bh - 6}, 0.4);
        }
        text(k, {x + 20, right.y + right.height + 18});
        ++gi;
    }
    cv::rectangle(img, cv::Rect(right.x, h - 40, 14, 14), trackColour, -1);
    text("steady tracking", {right.x + 20, h - 28});
    cv::rectangle(img, cv::Rect(right.x + 150, h - 40, 14, 14), ours, -1);
    text("detection", {right.x + 170, h - 28});
    cv::rectangle(img, cv::Rect(right.x, h - 20, 14, 14), plain, -1);
    text("plain detector", {right.x + 20, h - 8});
    return img;
}

std::string gPlotPath = "ar_bench.png";

// Filled by RunAccuracy and read by the benchmarks. The keys must be spelt the same in both
// places, since operator[] on an unknown size creates an empty list and the benchmarks index the
// first frame without a check.
std::map<std::string, std::vector<cv::Mat>> gFrames;  // size -> frames of a steady sequence
WineSet* gFlat = nullptr;

bool gTimingsOnly = false;
void RunTables(const WineSet& flat, const WineSet& bottle);

void RunAccuracy(const fs::path& dir) {
    WineSet flat = MakeWines(dir / "flat", false), bottle = MakeWines(dir / "bottle", true);
    // The benchmarks run after this function has returned, so gFlat needs a set that outlives it.
    // The static copy shares the compiled models through their shared pointers instead of
    // duplicating them.
    static WineSet keep = flat;
    gFlat = &keep;
    if (!gTimingsOnly) RunTables(flat, bottle);
    // Frames for the Google benchmarks: a steady sequence at both sizes, played forth and back
    // so the motion stays continuous when the benchmark loops.
    for (const char* size : {"640x480", "1280x720"}) {
        std::string error;
        auto source =
            MakeCameraSource(std::string("synthetic:shake/merlot-full@") + size, flat.art, error);
        source->Open(error);
        Frame f;
        auto& frames = gFrames[size];
        while (source->Read(f)) frames.push_back(f.image);
        // Frames 0 1 2 3 become 0 1 2 3 2 1, and the loop then goes on with 0. Both end frames are
        // left out of the way back, since repeating them would show the same picture twice
        // running. The added entries share their pixels with the originals.
        for (int i = int(frames.size()) - 2; i > 0; --i) frames.push_back(frames[i]);
    }
}

void RunTables(const WineSet& flat, const WineSet& bottle) {
    const std::vector<std::string> scripts{"approach", "turn",  "tilt",  "shake",
                                           "blur",     "light", "cover", "leave"};
    const auto& wines = tools::labels::Wines();
    std::vector<std::pair<std::string, std::pair<double, double>>> bars;
    // Collects each script over both shapes for the plot, while the printed rows keep plane and
    // bottle apart.
    std::vector<std::pair<Evaluation, Evaluation>> perScript(scripts.size());
    Evaluation allOurs, allPlain;
    std::map<std::string, Timing> timing;
    for (int shape = 0; shape < 2; ++shape) {
        const WineSet& set = shape ? bottle : flat;
        Header(shape ? "On a bottle, 640 x 480, all eight labels active"
                     : "On a plane, 640 x 480, all eight labels active");
        Evaluation shapeOurs, shapePlain;
        for (std::size_t s = 0; s < scripts.size(); ++s) {
            Evaluation o, p;
            for (int k = 0; k < 2; ++k) {
                // Two labels per script, moved on by two for each script and by four for the
                // bottle. With eight labels, "turn" (s = 1) uses labels 2 and 3 on the plane and 6
                // and 7 on the bottle, so a script meets four different labels in all.
                const auto& wine = wines[(2 * s + k + 4 * shape) % wines.size()];
                const Row row =
                    RunSequence((shape ? "bottle-" : "") + scripts[s] + "/" + wine.fullTarget, set);
                o.Merge(row.ours);
                p.Merge(row.plain);
            }
            PrintRow(scripts[s].c_str(), o, p);
            shapeOurs.Merge(o);
            shapePlain.Merge(p);
            perScript[s].first.Merge(o);
            perScript[s].second.Merge(p);
        }
        // The run without a label is merged into the totals too, so a false report in it counts
        // against the goal for empty frames.
        const Row empty = RunSequence(shape ? "bottle-empty" : "empty", set);
        PrintRow("no label", empty.ours, empty.plain);
        shapeOurs.Merge(empty.ours);
        shapePlain.Merge(empty.plain);
        PrintRow("all", shapeOurs, shapePlain);
        allOurs.Merge(shapeOurs);
        allPlain.Merge(shapePlain);
    }
    // Plane and bottle together, weighted by frames.
    for (std::size_t i = 0; i < scripts.size(); ++i)
        bars.push_back(
            {scripts[i], {perScript[i].first.SuccessRate(), perScript[i].second.SuccessRate()}});
    auto& t640 = timing["640x480"];
    // The values follow the order of the fields in Timing: detect, track, plain, allFrames.
    // Reordering the struct would silently swap them here and for the larger size below.
    t640 = {allOurs.MeanDetectMs(), allOurs.MeanTrackMs(), allPlain.MeanDetectMs(),
            PerFrameOverAll(allOurs, allPlain)};

    // 1280 x 720: a shorter set, for time per frame and accuracy at the larger size.
    Header("1280 x 720, all eight labels active");
    Evaluation bigOurs, bigPlain;
    for (const char* spec : {"shake/merlot-full", "turn/chardonnay-full",
                             "bottle-tilt/pinot-noir-full", "bottle-cover/quenrow-red-full"}) {
        // The prefix of the spec decides which set is used, so that the targets' geometry matches
        // the shape being drawn. rfind with position 0 tests only the start of the string.
        const bool onBottle = std::string(spec).rfind("bottle-", 0) == 0;
        const Row row = RunSequence(std::string(spec) + "@1280x720", onBottle ? bottle : flat);
        PrintRow(spec, row.ours, row.plain);
        // These totals feed the timing entry and the "all" row only. The accuracy goals below are
        // judged on the 640 x 480 runs alone.
        bigOurs.Merge(row.ours);
        bigPlain.Merge(row.plain);
    }
    PrintRow("all", bigOurs, bigPlain);
    timing["1280x720"] = {bigOurs.MeanDetectMs(), bigOurs.MeanTrackMs(), bigPlain.MeanDetectMs(),
                          PerFrameOverAll(bigOurs, bigPlain)};

    std::printf("\nGoals\n");
    // A goal only prints its verdict. A missed one neither stops the run nor changes the exit
    // code, so a script has to look for MISSED in the output.
    const auto goal = [](const char* what, bool ok, const std::string& figure) {
        std::printf("  [%s] %s: %s\n", ok ? "met" : "MISSED", what, figure.c_str());
    };
    // One buffer serves all the goals in turn. Each figure must be printed by goal before the next
    // snprintf overwrites it.
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.1f %% of %d frames (plain detector %.1f %%)",
                  100 * allOurs.SuccessRate(), allOurs.eligible, 100 * allPlain.SuccessRate());
    goal("success rate >= 95 % where a label covers a quarter of the frame",
         allOurs.SuccessRate() >= 0.95, buf);
    std::snprintf(buf, sizeof buf, "at most %d frames, %d entries missed", allOurs.MaxEntryDelay(),
                  allOurs.missedEntries);
    goal("found within 3 frames of entering the view",
         allOurs.MaxEntryDelay() <= 3 && allOurs.missedEntries == 0, buf);
    std::snprintf(buf, sizeof buf, "%d of %d empty frames (plain detector %d)",
                  allOurs.falsePositiveFrames, allOurs.emptyFrames, allPlain.falsePositiveFrames);
    goal("no target on frames without labels", allOurs.falsePositiveFrames == 0, buf);
    std::snprintf(buf, sizeof buf, "%d reports (plain detector %d)", allOurs.wrongTarget,
                  allPlain.wrongTarget);
    goal("no wine mistaken for another", allOurs.wrongTarget == 0, buf);
    for (const auto& [size, t] : timing) {
        // The printed ratio is guarded against a zero tracking time, while the check multiplies
        // instead of dividing. With 20 ms plain and 3 ms tracking it tests 20 >= 15 and prints
        // 6.7x.
        std::snprintf(buf, sizeof buf,
                      "%.2f ms tracking vs %.2f ms plain detection: %.1fx (detection %.2f ms)",
                      t.track, t.plain, t.plain / std::max(1e-9, t.track), t.detect);
        goal(("steady tracking >= 5x cheaper than the plain detector at " + size).c_str(),
             t.plain >= 5 * t.track, buf);
        std::snprintf(buf, sizeof buf,
                      "%.2f ms per frame vs %.2f ms plain on the same frames: %.1fx", t.allFrames,
                      t.plain, t.plain / std::max(1e-9, t.allFrames));
        goal(("every frame, detection frames included, cheaper than the plain detector at " + size)
                 .c_str(),
             t.allFrames <= t.plain, buf);
        std::snprintf(buf, sizeof buf, "%.2f ms per detection frame vs %.2f ms plain", t.detect,
                      t.plain);
        goal(("a detection frame no dearer than the plain detector at " + size).c_str(),
             t.detect <= t.plain, buf);
    }
    std::snprintf(buf, sizeof buf, "%.1f %% vs %.1f %%", 100 * allOurs.SuccessRate(),
                  100 * allPlain.SuccessRate());
    goal("success rate equal to or better than the plain detector",
         allOurs.SuccessRate() >= allPlain.SuccessRate(), buf);

    const cv::Mat plot = Plot(bars, timing);
    if (cv::imwrite(gPlotPath, plot)) std::printf("\nplot: %s\n\n", gPlotPath.c_str());
}

// The benchmarks have only the stored pictures, not the camera source, so they work out intrinsics
// from the frame size and a 60-degree view. The tables use the source's own intrinsics instead.
Intrinsics KFor(const cv::Mat& m) {
    return Intrinsics::FromFieldOfView(m.cols, m.rows, 60.0);
}

void BM_Detection(benchmark::State& state, const char* size) {
    const auto& frames = gFrames[size];
    Detector detector;
    detector.SetTargets(gFlat->models);
    // The grey conversion is done once outside the loop, so it is not part of the measured time.
    // The same first frame is searched in each iteration.
    const cv::Mat grey = ToGrey(frames[0]);
    for (auto _ : state) benchmark::DoNotOptimize(detector.Detect(grey, KFor(grey)));
}

void BM_Tracking(benchmark::State& state, const char* size, TrackerSettings settings) {
    const auto& frames = gFrames[size];
    Tracker tracker(settings);
    tracker.SetTargets(gFlat->models);
    std::size_t i = 0;
    // The first frame goes in before the clock starts, so finding the label from nothing is not
    // timed. The loop therefore begins at frame 1 and comes round to frame 0 last.
    tracker.Process(frames[i++], KFor(frames[0]));
    double detections = 0, regions = 0, trackMs = 0, detectMs = 0, regionMs = 0;
    for (auto _ : state) {
        tracker.Process(frames[i], KFor(frames[i]));
        // The flag adds 0 or 1. kAvgIterations later divides by the iteration count, so 30 full
        // detections in 300 iterations show up as 0.1.
        detections += tracker.stats().fullDetection;
        regions += tracker.stats().regions;
        regionMs += tracker.stats().regionMs;
        trackMs += tracker.stats().trackMs;
        detectMs += tracker.stats().detectMs;
        i = (i + 1) % frames.size();
    }
    // Share of frames with a full detection (for the other, untracked labels) and with a
    // re-detection of the followed one in its region, and where the
    // time went: following the label, and detecting (full detections and regional refreshes).
    state.counters["fullDetections"] =
        benchmark::Counter(detections, benchmark::Counter::kAvgIterations);
    state.counters["regions"] = benchmark::Counter(regions, benchmark::Counter::kAvgIterations);
    state.counters["regionMs"] = benchmark::Counter(regionMs, benchmark::Counter::kAvgIterations);
    state.counters["followMs"] = benchmark::Counter(trackMs, benchmark::Counter::kAvgIterations);
    state.counters["detectMs"] = benchmark::Counter(detectMs, benchmark::Counter::kAvgIterations);
}

// Walks the same frames as BM_Tracking, but needs no frame ahead of the loop because it carries no
// followed label along. The library chooses the number of iterations, as main fixes none for it.
void BM_PlainDetector(benchmark::State& state, const char* size) {
    const auto& frames = gFrames[size];
    bench::ar::PlainDetector plain;
    plain.SetTargets(gFlat->models);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plain.Process(frames[i]));
        i = (i + 1) % frames.size();
    }
}

}  // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1);
    // Options handled here are dropped and everything else, starting with the program name in
    // argv[0], is kept for the benchmark library to parse.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        // The numbers cut off the option's own text: "--plot=" has 7 characters and "--rounds="
        // has 9. atoi turns text that is not a number into 0, which is then raised to one round.
        if (a.rfind("--plot=", 0) == 0)
            gPlotPath = a.substr(7);
        else if (a == "--timings-only")
            gTimingsOnly = true;
        else if (a.rfind("--rounds=", 0) == 0)
            gRounds = std::max(1, std::atoi(a.c_str() + 9));
        else if (a.rfind("--dump=", 0) == 0)
            gDump = std::fopen(a.substr(7).c_str(), "w");
        else if (a == "--steady-shake")
            gSettings = SteadyShake();
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    // The process id keeps two runs at the same time from writing into each other's folder.
    const fs::path dir =
        fs::temp_directory_path() / ("korvel-ar-bench-" + std::to_string(::getpid()));
    // Has to come after the options and before the registrations, because the iteration counts
    // below are worked out from the number of frames it stores.
    RunAccuracy(dir);
    for (const char* size : {"640x480", "1280x720"}) {
        benchmark::RegisterBenchmark((std::string("Detection/") + size).c_str(), BM_Detection, size)
            ->Unit(benchmark::kMillisecond);
        // Whole rounds of the sequence, so two builds are timed on the same frames (a share of
        // them re-detect, at several times the cost of the others).
        const auto rounds = benchmark::IterationCount(gRounds * gFrames[size].size());
        // With 8 rounds of a 150-frame list this is 1200 iterations, and each frame is timed
        // exactly 8 times. The settings are those left by the options, so under --steady-shake
        // this benchmark and the next use the same ones.
        benchmark::RegisterBenchmark((std::string("Tracking/") + size).c_str(), BM_Tracking, size,
                                     gSettings)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(rounds);
        benchmark::RegisterBenchmark((std::string("TrackingSteadyShake/") + size).c_str(),
                                     BM_Tracking, size, SteadyShake())
            ->Unit(benchmark::kMillisecond)
            ->Iterations(rounds);
        benchmark::RegisterBenchmark((std::string("PlainDetector/") + size).c_str(),
                                     BM_PlainDetector, size)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gDump) std::fclose(gDump);
    std::error_code ec;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // spoil a finished run.
    fs::remove_all(dir, ec);
    return 0;
}
