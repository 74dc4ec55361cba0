// Accuracy and speed of the image-target tracker on real photographs: photo targets placed by true
// 3D poses over other photographs, along camera paths (approach, entering from the side, fast
// roll, turns and tilts to 60 degrees, a fixed 60-degree oblique view, shake, blur, a cover,
// leaving and coming back, a small target, no target), under cameras of 35 to 90 degrees
// horizontal field of view, at 640 x 480 and 1280 x 720. The tracker is given no calibration
// (it assumes 60 degrees), except in the table that gives it the true lens. The plain per-frame
// detector runs on the same frames in the same run. Prints per-path, per-lens and timing tables,
// checks the goals and draws a plot (--plot=PATH, default ar_photo_bench.png).
//   --full         every lens from 35 to 90 degrees in steps and three targets per path
//   --photos=DIR   the photographs (default: the mate-backgrounds package's folder)
//   --only=PATH    one camera path (with --verbose: the corner error of every frame)
// Everything on one core.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench/ar/photo_scene.h"
#include "bench/ar/plain_detector.h"
#include "platform/ar/vision/tracker.h"
#include "tools/dataset/compiler.h"

namespace {

using namespace platform::ar;
using bench::ar::PhotoPath;
using bench::ar::PhotoScene;
using bench::ar::PhotoTruth;
namespace fs = std::filesystem;

// Paths relative to the photograph folder. The order matters: MakeSet takes the first entries, so
// Dune is the target of the single set and of the timings, and the sequences choose their target
// by index.
const char* kTargets[] = {"nature/Dune.jpg",         "nature/FreshFlower.jpg",
                          "nature/Garden.jpg",       "nature/LadyBird.jpg",
                          "nature/RainDrops.jpg",    "nature/TwoWings.jpg",
                          "nature/YellowFlower.jpg", "abstract/Elephants.jpg"};
// None of these, nor the cover, is among the targets, so a report on the background is a real
// mistake and not a second copy of a target.
const char* kSurroundings[] = {"nature/GreenMeadow.jpg", "nature/Blinds.jpg", "nature/Wood.jpg",
                               "nature/Aqua.jpg"};
const char* kCover = "nature/Storm.jpg";

// Index i has to be the same target in both vectors. RunSequence draws images[i] into the scene
// and expects reports under the name of models[i].
struct PhotoSet {
    std::vector<std::shared_ptr<const TargetModel>> models;
    std::vector<cv::Mat> images;  // the target pictures as compiled
};

cv::Mat ReadPhoto(const fs::path& path) {
    cv::Mat m = cv::imread(path.string(), cv::IMREAD_COLOR);
    // imread reports a missing or unreadable picture by returning an empty matrix, not by
    // throwing, so the check has to be made here before the picture is cropped or drawn.
    if (m.empty()) {
        std::fprintf(stderr,
                     "ar_photo_bench: cannot read %s (install mate-backgrounds: scripts/setup)\n",
                     path.string().c_str());
        std::exit(1);
    }
    return m;
}

// A 4:3 centre crop of a photograph, 640 x 480: a printed photo card as a target.
cv::Mat Card(const cv::Mat& photo) {
    // The largest 4:3 piece that fits. A 1920 x 1200 photograph gives 1600 x 1200, starting 160
    // pixels from the left; a 1000 x 1000 one is limited by its width and gives 1000 x 750,
    // starting 125 pixels down.
    const int w = std::min(photo.cols, photo.rows * 4 / 3), h = w * 3 / 4;
    cv::Mat card;
    // INTER_AREA averages the source pixels under each target pixel, which avoids the false
    // patterns that plain sampling leaves when a large photograph is shrunk.
    cv::resize(photo(cv::Rect((photo.cols - w) / 2, (photo.rows - h) / 2, w, h)), card, {640, 480},
               0, 0, cv::INTER_AREA);
    return card;
}

PhotoSet MakeSet(const fs::path& photos, const fs::path& dir, int count) {
    fs::create_directories(dir);
    Manifest m;
    m.name = "photos-" + std::to_string(count);
    PhotoSet set;
    for (int i = 0; i < count; ++i) {
        // "nature/Dune.jpg" becomes "Dune". The stem serves as target name and file name at once,
        // so two photographs with the same stem from different folders would overwrite each other.
        const std::string name = fs::path(kTargets[i]).stem().string();
        const cv::Mat card = Card(ReadPhoto(photos / kTargets[i]));
        // PNG keeps the pixels unchanged, so the picture that is compiled equals the card kept in
        // the set for drawing the scene.
        cv::imwrite((dir / (name + ".png")).string(), card);
        ManifestTarget t;
        t.name = name;
        t.image = name + ".png";
        t.width = 0.2;
        m.targets.push_back(t);
        set.images.push_back(card);
    }
    std::string error;
    SaveManifest(m, (dir / kManifestFileName).string(), error);
    const auto built = tools::dataset::Build((dir / kManifestFileName).string());
    DataSetData data;
    if (!built.ok || !LoadDataSetData(dir.string(), {}, data, error)) {
        std::fprintf(stderr, "ar_photo_bench: cannot build the photo data set: %s%s\n",
                     built.error.c_str(), error.c_str());
        std::exit(1);
    }
    for (auto& t : data.targets)
        set.models.push_back(std::make_shared<const TargetModel>(std::move(t)));
    return set;
}

// Holds sums and counts, not averages, so scores can be merged in any order and the rates stay
// weighted by frames. Merging 10 of 10 with 10 of 30 gives 20 of 40, or 50 %, where averaging the
// two rates would give 67 %.
struct Score {
    int frames = 0, eligible = 0, successes = 0;
    int emptyFrames = 0, falseFrames = 0, wrongTarget = 0;
    double errorSum = 0;
    int errorCount = 0;
    double detectMs = 0, plainOnDetectMs = 0, trackMs = 0, plainMs = 0;
    int detectFrames = 0, trackFrames = 0, plainFrames = 0;
    int maxFirstFound = 0, neverFound = 0;  // frames to the first good report, per sequence
    double fovSum = 0;
    int fovCount = 0;

    // A score without eligible frames counts as 100 %, so a path that shows no target does not
    // fail the success goals or pass for the worst one.
    double Rate() const { return eligible ? double(successes) / eligible : 1.0; }
    double MeanError() const { return errorCount ? errorSum / errorCount : 0.0; }
    void Merge(const Score& o) {
        frames += o.frames;
        eligible += o.eligible;
        successes += o.successes;
        emptyFrames += o.emptyFrames;
        falseFrames += o.falseFrames;
        wrongTarget += o.wrongTarget;
        errorSum += o.errorSum;
        errorCount += o.errorCount;
        detectMs += o.detectMs;
        plainOnDetectMs += o.plainOnDetectMs;
        trackMs += o.trackMs;
        plainMs += o.plainMs;
        detectFrames += o.detectFrames;
        trackFrames += o.trackFrames;
        plainFrames += o.plainFrames;
        // The one figure that is not added up: the slowest first find among the merged sequences
        // is kept, while the sequences without any find are counted beside it.
        maxFirstFound = std::max(maxFirstFound, o.maxFirstFound);
        neverFound += o.neverFound;
        fovSum += o.fovSum;
        fovCount += o.fovCount;
    }
};

// Scores one frame's results against the truth of the one target shown.
void ScoreFrame(const std::vector<TargetResult>& results, const std::string& truthName,
                const PhotoTruth& truth, Score& s, int index, int& firstFound) {
    ++s.frames;
    bool any = false;
    // Stays at -1 until the right target is reported, which tells "not found" from a perfect error
    // of 0.
    double error = -1;
    for (const auto& r : results) {
        if (!IsFound(r.status)) continue;
        any = true;
        // With no target in view, a found report of whatever name only marks the frame as false,
        // once however many there are. With the target in view, each report under another name
        // adds one to wrongTarget, even if the right one was found as well.
        if (!truth.visible || r.name != truthName) {
            if (truth.visible) ++s.wrongTarget;
            continue;
        }
        error = MeanCornerError(r.corners, truth.corners);
    }
    if (!truth.visible) {
        ++s.emptyFrames;
        if (any) ++s.falseFrames;
        return;
    }
    // The mean error takes in frames where less than half of the target is visible, as long as it
    // was reported. The success rate below does not.
    if (error >= 0) {
        s.errorSum += error;
        ++s.errorCount;
    }
    if (truth.inView >= 0.5) {
        // A report 6 pixels off leaves the frame eligible but not successful. The first such
        // success sets firstFound, which is the index within the sequence and not a count from
        // when the target came into view.
        ++s.eligible;
        if (error >= 0 && error <= 5.0) {
            ++s.successes;
            if (firstFound < 0) firstFound = index;
        }
    }
}

struct Run {
    Score ours, plain;
};

// One run to be made. The target and surroundings are indexes into the sets handed to RunSequence,
// and the path is only pointed to, so its list has to stay alive while the sequence is used.
struct Sequence {
    const PhotoPath* path;
    int target;
    int surroundings;
    cv::Size size;
    double hfov;
};

std::string gOnly;
bool gVerbose = false;

struct Photos {
    std::vector<cv::Mat> surroundings;
    cv::Mat cover;
};

// Doubles as the key of a table's columns, so adding and looking up must both go through it.
std::string SizeName(const cv::Size& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// The tracker's horizontal field of view after a sequence (what it estimated, or was given).
double TrackerFov(const Tracker& tracker, const cv::Size& size) {
    const Intrinsics k = tracker.intrinsics();
    // An angle of 0 stands for "no lens known", and RunSequence leaves such a run out of the
    // average.
    if (!k.Valid()) return 0;
    // The focal length is first scaled from the width its intrinsics refer to, to the width of the
    // frame. For a frame 640 wide and fx of about 554 this is 2 * atan(320 / 554), or 60 degrees.
    return 2.0 * std::atan(0.5 * size.width / (k.fx * size.width / k.width)) * 180.0 / CV_PI;
}

Run RunSequence(const Sequence& q, const PhotoSet& set, const Photos& photos, bool calibrated) {
    // The last argument depends on the target and lens alone: target 2 at 35 degrees gives 7 + 62
    // + 35 = 104. Repeated runs of a sequence thus hand the scene the same number.
    PhotoScene scene(set.images[q.target], photos.surroundings[q.surroundings], photos.cover,
                     q.size, q.hfov, std::uint32_t(7 + q.target * 31 + int(q.hfov)));
    Intrinsics given = calibrated ? scene.intrinsics()
                                  : Intrinsics::FromFieldOfView(q.size.width, q.size.height, 60.0);
    // Set for both cases, so the tracker can tell the scene's true lens from the 60-degree guess,
    // which is the same whatever lens the scene is drawn with.
    given.calibrated = calibrated;
    Tracker tracker;
    tracker.SetTargets(set.models);
    bench::ar::PlainDetector plain;
    plain.SetTargets(set.models);
    Run run;
    const std::string name = set.models[q.target]->name;
    int firstOurs = -1, firstPlain = -1;
    bool anyEligible = false;
    for (int i = 0; i < q.path->frames; ++i) {
        PhotoTruth truth;
        // Render returns the picture and fills in the truth for the same shot. Both detectors then
        // get that one picture and are scored against that one truth.
        const cv::Mat image = scene.Render(q.path->shot(i, q.path->frames), i, truth);
        anyEligible |= truth.visible && truth.inView >= 0.5;
        const auto& r = tracker.Process(image, given);
        const auto& p = plain.Process(image);
        const FrameStats& st = tracker.stats();
        if (st.fullDetection) {
            run.ours.detectMs += st.detectMs + st.trackMs;
            run.ours.plainOnDetectMs += plain.lastMs();
            ++run.ours.detectFrames;
        } else if (st.trackMs > 0) {
            run.ours.trackMs += st.trackMs + st.detectMs;
            ++run.ours.trackFrames;
        }
        run.plain.plainMs += plain.lastMs();
        ++run.plain.plainFrames;
        if (gVerbose) {
            // Gives -1 when the target was not reported, which is how such a frame appears in the
            // verbose lines.
            const auto error = [&](const std::vector<TargetResult>& results) {
                for (const auto& x : results)
                    if (IsFound(x.status) && x.name == name)
                        return MeanCornerError(x.corners, truth.corners);
                return -1.0;
            };
            std::printf(
                "%s %dx%d %.0f deg frame %d: in view %.2f, ours %.1f px (%s%s, %d points), plain "
                "%.1f px\n",
                q.path->name.c_str(), q.size.width, q.size.height, q.hfov, i, truth.inView,
                error(r), st.fullDetection ? "full detection" : "",
                st.detectMs > 0 ? " detect" : "", r[q.target].points, error(p));
        }
        ScoreFrame(r, name, truth, run.ours, i, firstOurs);
        ScoreFrame(p, name, truth, run.plain, i, firstPlain);
    }
    // A sequence in which the target is never half in view keeps its zeros, so the path without a
    // target is not counted as a failed search.
    if (anyEligible) {
        // Without a find the path length is entered. It lies above each possible index, so in a
        // merge a failed sequence outranks the slowest successful one of the same path.
        run.ours.maxFirstFound = firstOurs < 0 ? q.path->frames : firstOurs;
        run.plain.maxFirstFound = firstPlain < 0 ? q.path->frames : firstPlain;
        run.ours.neverFound = firstOurs < 0;
        run.plain.neverFound = firstPlain < 0;
    }
    // The lens the tracker ended on, where it is its own (estimated, or given when calibrated).
    if (const double fov = TrackerFov(tracker, q.size);
        fov > 0 && (calibrated || tracker.intrinsics().fx != given.fx)) {
        // An uncalibrated tracker whose fx still equals the one it was given has made no estimate.
        // Counting it would pull the lens column towards the assumed 60 degrees.
        run.ours.fovSum += fov;
        ++run.ours.fovCount;
    }
    // One line per sequence when one path is run (for comparing runs sequence by sequence).
    if (!gOnly.empty())
        std::printf("sequence %s %s %.0f deg: ours %d/%d plain %d/%d lens %.1f deg\n",
                    q.path->name.c_str(), SizeName(q.size).c_str(), q.hfov, run.ours.successes,
                    run.ours.eligible, run.plain.successes, run.plain.eligible,
                    TrackerFov(tracker, q.size));
    return run;
}

// One table: rows by a key, a pair of columns (ours, plain) per frame size.
struct Table {
    // Rows are printed in the order they were first added. The map alone would sort them by their
    // text.
    std::vector<std::string> order;
    std::map<std::string, std::map<std::string, Run>> cells;  // row -> size -> run
    void Add(const std::string& row, const std::string& size, const Run& r) {
        // The test has to come before the cell is touched, because operator[] creates the row and
        // it would then no longer look new.
        if (!cells.count(row)) order.push_back(row);
        cells[row][size].ours.Merge(r.ours);
        cells[row][size].plain.Merge(r.plain);
    }
};

void PrintTable(const char* title, const Table& t, const std::vector<cv::Size>& sizes,
                bool showFov) {
    std::printf("\n%s\n%-12s", title, "");
    for (const auto& s : sizes) std::printf(" | %-41s", SizeName(s).c_str());
    std::printf("\n%-12s", "");
    for (std::size_t i = 0; i < sizes.size(); ++i)
        std::printf(" | %5s %6s %6s %5s %5s %5s %5s", "frames", "ours", "plain", "err", "errP",
                    "false", "wrong");
    if (showFov) std::printf(" | lens est.");
    std::printf("\n");
    for (const auto& row : t.order) {
        std::printf("%-12s", row.c_str());
        Score fov;
        for (const auto& s : sizes) {
            // A row may lack one of the sizes, so the cell is looked up with find and left blank
            // when absent. Each row in order has its entry in cells, as Add creates both.
            const auto it = t.cells.at(row).find(SizeName(s));
            if (it == t.cells.at(row).end()) {
                std::printf(" | %41s", "");
                continue;
            }
            const Run& r = it->second;
            std::printf(" | %5d %5.1f%% %5.1f%% %5.1f %5.1f %2d/%-2d %2d/%-2d", r.ours.eligible,
                        100 * r.ours.Rate(), 100 * r.plain.Rate(), r.ours.MeanError(),
                        r.plain.MeanError(), r.ours.falseFrames, r.plain.falseFrames,
                        r.ours.wrongTarget, r.plain.wrongTarget);
            fov.Merge(r.ours);
        }
        // The lens column averages over both sizes and is weighted by runs, not by frames. It is
        // left out where no run ended with an estimate.
        if (showFov && fov.fovCount)
            std::printf(" | %5.1f deg (%d runs)", fov.fovSum / fov.fovCount, fov.fovCount);
        std::printf("\n");
    }
}

// Takes a copy, so sorting does not disturb the caller's order of runs. Of five values it returns
// the third; of an even number the upper middle one, so 1 2 3 4 gives 3. An empty list gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each vector holds one mean per run, in milliseconds, so the minimum and median taken from them
// are over runs and not over single frames.
struct TimingRow {
    std::string size;
    std::vector<double> detect, plainSame, track, plain;
};

// Time per frame, several runs: a detection frame (the tracker reset before every frame, so each
// one is a full detection), the plain detector on the same frames, and steady tracking.
TimingRow Timings(const PhotoSet& set, const Photos& photos, cv::Size size, int runs) {
    // The path is looked up by name and then used without a check, so the list of paths must go on
    // containing "shake".
    const PhotoPath* shake = nullptr;
    for (const auto& p : bench::ar::PhotoPaths())
        if (p.name == "shake") shake = &p;
    PhotoScene scene(set.images[0], photos.surroundings[0], photos.cover, size, 60.0, 11);
    // All frames are drawn beforehand, so each run and both detectors work on the same pictures
    // without repeating the drawing.
    std::vector<cv::Mat> frames;
    for (int i = 0; i < shake->frames; ++i) {
        PhotoTruth truth;
        frames.push_back(scene.Render(shake->shot(i, shake->frames), i, truth));
    }
    Intrinsics k = Intrinsics::FromFieldOfView(size.width, size.height, 60.0);
    TimingRow row;
    row.size = SizeName(size);
    for (int run = 0; run < runs; ++run) {
        Tracker tracker;
        tracker.SetTargets(set.models);
        bench::ar::PlainDetector plain;
        plain.SetTargets(set.models);
        double detect = 0, plainSame = 0, track = 0, plainAll = 0;
        int detectN = 0, trackN = 0;
        // Every sixth frame is enough for this part, since each costs a full detection; 60 frames
        // give 10 of them. The plain detector runs on the same ones, so the two means can be
        // compared.
        for (std::size_t i = 0; i < frames.size(); i += 6) {
            tracker.Reset();
            tracker.Process(frames[i], k);
            detect += tracker.stats().detectMs + tracker.stats().trackMs;
            ++detectN;
            plain.Process(frames[i]);
            plainSame += plain.lastMs();
        }
        // Forgets what the last detection frame left behind, so the steady pass starts from
        // nothing in each run.
        tracker.Reset();
        for (const auto& f : frames) {
            tracker.Process(f, k);
            // Frames that ran a full detection are left out, as are those where nothing was
            // followed. Detection time spent within a followed frame still counts as part of
            // steady tracking.
            if (!tracker.stats().fullDetection && tracker.stats().trackMs > 0) {
                track += tracker.stats().trackMs + tracker.stats().detectMs;
                ++trackN;
            }
            plain.Process(f);
            plainAll += plain.lastMs();
        }
        row.detect.push_back(detect / std::max(1, detectN));
        row.plainSame.push_back(plainSame / std::max(1, detectN));
        // The mean is over the followed frames only, while the plain detector's on the next line
        // is over all frames.
        row.track.push_back(trackN ? track / trackN : 0);
        row.plain.push_back(plainAll / frames.size());
    }
    return row;
}

cv::Mat Plot(const Table& paths, const Table& lenses, const std::vector<cv::Size>& sizes) {
    const int w = 1400, h = 560;
    cv::Mat img(h, w, CV_8UC3, cv::Scalar(255, 255, 255));
    const cv::Scalar ours(200, 120, 30), plain(60, 60, 200), ink(30, 30, 30);
    const auto text = [&](const std::string& s, cv::Point p, double scale = 0.42) {
        cv::putText(img, s, p, cv::FONT_HERSHEY_SIMPLEX, scale, ink, 1, cv::LINE_AA);
    };
    const auto panel = [&](const Table& t, cv::Rect box, const std::string& title) {
        text(title, {box.x - 40, box.y - 20}, 0.5);
        for (int pct = 0; pct <= 100; pct += 25) {
            // Measured up from the bottom of the box, as rows count downwards. For a box at 60
            // with a height of 400, the 25 % line lies at 460 - 100 = 360.
            const int y = box.y + box.height - pct * box.height / 100;
            cv::line(img, {box.x, y}, {box.x + box.width, y}, cv::Scalar(220, 220, 220), 1);
            text(std::to_string(pct) + "%", {box.x - 40, y + 5});
        }
        const int n = int(t.order.size());
        const int slot = box.width / std::max(1, n);
        for (int i = 0; i < n; ++i) {
            // One pair of bars per row, with both frame sizes merged by frame counts. A weakness
            // at a single size therefore shows in the printed table more clearly than in the plot.
            Run all;
            for (const auto& s : sizes)
                if (auto it = t.cells.at(t.order[i]).find(SizeName(s));
                    it != t.cells.at(t.order[i]).end()) {
                    all.ours.Merge(it->second.ours);
                    all.plain.Merge(it->second.plain);
                }
            // Three lenses in a box 380 wide give slots of 126 pixels, with a margin of 21 and two
            // bars of 42.
            const int x = box.x + i * slot + slot / 6, bw = slot / 3;
            const auto bar = [&](double v, int dx, cv::Scalar c) {
                const int bh = int(v * box.height);
                cv::rectangle(img, cv::Rect(x + dx, box.y + box.height - bh, bw, bh), c, -1);
            };
            bar(all.ours.Rate(), 0, ours);
            bar(all.plain.Rate(), bw, plain);
            cv::putText(img, t.order[i], {x - 4, box.y + box.height + 18}, cv::FONT_HERSHEY_SIMPLEX,
                        0.36, ink, 1, cv::LINE_AA);
        }
    };
    panel(paths, cv::Rect(60, 60, 840, 400),
          "Success (corner error <= 5 px), >= half the target in view, per path");
    panel(lenses, cv::Rect(980, 60, 380, 400), "per lens (no calibration)");
    cv::rectangle(img, cv::Rect(60, h - 40, 14, 14), ours, -1);
    text("tracker", {80, h - 28});
    cv::rectangle(img, cv::Rect(170, h - 40, 14, 14), plain, -1);
    text("plain per-frame detector", {190, h - 28});
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    cv::setNumThreads(1);
    bool full = false;
    std::string plotPath = "ar_photo_bench.png";
    fs::path photosDir = "/usr/share/backgrounds/mate";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Options are compared whole or by their start, and substr cuts off the option's own text:
        // 7 characters for "--plot=" and "--only=", 9 for "--photos=". Anything else ends the run
        // with the usage line and code 2.
        if (a == "--full")
            full = true;
        else if (a.rfind("--plot=", 0) == 0)
            plotPath = a.substr(7);
        else if (a.rfind("--photos=", 0) == 0)
            photosDir = a.substr(9);
        else if (a.rfind("--only=", 0) == 0)
            gOnly = a.substr(7);
        else if (a == "--verbose")
            gVerbose = true;
        else {
            std::fprintf(stderr, "usage: ar_photo_bench [--full] [--plot=PATH] [--photos=DIR]\n");
            return 2;
        }
    }
    const fs::path dir =
        fs::temp_directory_path() / ("korvel-ar-photo-bench-" + std::to_string(::getpid()));
    const int targetCount = int(std::size(kTargets));
    // The two sets need folders of their own, since each writes a manifest under the same file
    // name.
    const PhotoSet all = MakeSet(photosDir, dir / "all", targetCount);
    const PhotoSet single = MakeSet(photosDir, dir / "single", 1);
    Photos photos;
    for (const char* s : kSurroundings) photos.surroundings.push_back(ReadPhoto(photosDir / s));
    photos.cover = ReadPhoto(photosDir / kCover);

    const std::vector<cv::Size> sizes{{640, 480}, {1280, 720}};
    const std::vector<double> lenses =
        full ? std::vector<double>{35, 45, 55, 65, 75, 90} : std::vector<double>{35, 60, 90};
    const int perPath = full ? 3 : 1;
    const auto& paths = bench::ar::PhotoPaths();

    Table byPath, byLens, singleTable, calibratedTable;
    // One total per frame size, indexed like sizes above. A third size needs a third entry here.
    Run total[2], smallFirst;
    for (std::size_t si = 0; si < sizes.size(); ++si) {
        for (std::size_t li = 0; li < lenses.size(); ++li) {
            // This text is the row's key in the lens tables as well as its label, so the plain and
            // calibrated runs of a lens line up under the same name.
            char lensName[16];
            std::snprintf(lensName, sizeof lensName, "%.0f deg", lenses[li]);
            for (std::size_t pi = 0; pi < paths.size(); ++pi)
                for (int k = 0; k < perPath && (gOnly.empty() || gOnly == paths[pi].name); ++k) {
                    // Steps through the targets so that a path does not meet the same one under
                    // each lens and size. Path 2, lens 1, size 1, k 0 gives 2 + 3 + 5 = 10, and so
                    // target 2 of the eight. With --full, k moves on by 3, giving three different
                    // targets.
                    const int target = int((pi + li * 3 + si * 5 + k * 3) % targetCount);
                    const Sequence q{&paths[pi], target,
                                     int((pi + li + k) % photos.surroundings.size()), sizes[si],
                                     lenses[li]};
                    const Run r = RunSequence(q, all, photos, false);
                    // The same run is entered by path, by lens and in the total for its size, so
                    // these are three views of the same frames and must not be added together.
                    byPath.Add(paths[pi].name, SizeName(sizes[si]), r);
                    byLens.Add(lensName, SizeName(sizes[si]), r);
                    total[si].ours.Merge(r.ours);
                    total[si].plain.Merge(r.plain);
                    if (paths[pi].name == "small") {
                        smallFirst.ours.Merge(r.ours);
                        smallFirst.plain.Merge(r.plain);
                    }
                }
            // The true lens given, on a few paths.
            if (gOnly.empty())
                for (const char* name : {"turn", "oblique"})
                    for (std::size_t pi = 0; pi < paths.size(); ++pi)
                        if (paths[pi].name == name) {
                            const Sequence q{&paths[pi], int((pi + li) % targetCount),
                                             int(li % photos.surroundings.size()), sizes[si],
                                             lenses[li]};
                            // Kept in a table of its own and out of the totals, so the success
                            // goals judge only runs without calibration. The goal on false and
                            // wrong reports does include it.
                            calibratedTable.Add(lensName, SizeName(sizes[si]),
                                                RunSequence(q, all, photos, true));
                        }
        }
        // One target active (the ratio test cannot lean on other labels).
        for (std::size_t pi = 0; pi < paths.size(); ++pi) {
            const std::string& name = paths[pi].name;
            if (name != "small" && name != "oblique" && name != "cover" && name != "blur" &&
                name != "empty")
                continue;
            if (!gOnly.empty()) continue;
            // Without --full the step of 2 picks the first and last of the three lenses, 35 and 90
            // degrees, which the table's title states. Changing the lens list means changing that
            // title too.
            for (std::size_t li = 0; li < lenses.size(); li += full ? 1 : 2) {
                // The target index must be 0, as the single set holds only one model and one
                // picture.
                const Sequence q{&paths[pi], 0, int((pi + li) % photos.surroundings.size()),
                                 sizes[si], lenses[li]};
                singleTable.Add(name, SizeName(sizes[si]), RunSequence(q, single, photos, false));
            }
        }
    }
    // Added after the loops so that it becomes the last row. It repeats frames already counted
    // under their paths, which the sum over the tables further down has to allow for.
    for (std::size_t si = 0; si < sizes.size(); ++si)
        byPath.Add("all", SizeName(sizes[si]), total[si]);
    // With a single path the timings and goals are left out, since the goals are about the whole
    // set of paths.
    if (!gOnly.empty()) {
        PrintTable(gOnly.c_str(), byLens, sizes, true);
        return 0;
    }

    std::printf(
        "Real photographs: %d targets active, no calibration (the tracker assumes 60 deg)\n",
        targetCount);
    PrintTable("Per camera path (all lenses)", byPath, sizes, false);
    PrintTable("Per lens, horizontal field of view (all paths)", byLens, sizes, true);
    PrintTable("With the true lens given (turn, oblique)", calibratedTable, sizes, true);
    PrintTable(full ? "One target active" : "One target active (35 and 90 deg)", singleTable, sizes,
               false);

    std::printf("\nTime per frame, one core, ms: min / median of 5 runs\n");
    std::printf("%-10s %-17s %-17s %-17s %-17s %8s\n", "size", "detection frame",
                "plain, same frames", "steady tracking", "plain, all frames", "ratio");
    std::vector<TimingRow> timing;
    for (const auto& s : sizes) {
        const TimingRow t = Timings(all, photos, s, 5);
        // The minimum is the figure least disturbed by other work on the machine, the median the
        // typical one. The ratio and the goals use the medians. The list must not be empty, which
        // the five runs ensure.
        const auto mn = [](const std::vector<double>& v) {
            return *std::min_element(v.begin(), v.end());
        };
        std::printf("%-10s %7.2f / %-7.2f %7.2f / %-7.2f %7.2f / %-7.2f %7.2f / %-7.2f %7.1fx\n",
                    t.size.c_str(), mn(t.detect), Median(t.detect), mn(t.plainSame),
                    Median(t.plainSame), mn(t.track), Median(t.track), mn(t.plain), Median(t.plain),
                    Median(t.plain) / std::max(1e-9, Median(t.track)));
        timing.push_back(t);
    }

    std::printf("\nGoals\n");
    const auto goal = [](const std::string& what, bool ok, const std::string& figure) {
        std::printf("  [%s] %s: %s\n", ok ? "met" : "MISSED", what.c_str(), figure.c_str());
    };
    char buf[200];
    for (std::size_t si = 0; si < sizes.size(); ++si) {
        std::snprintf(buf, sizeof buf, "%.1f %% of %d frames (plain %.1f %%)",
                      100 * total[si].ours.Rate(), total[si].ours.eligible,
                      100 * total[si].plain.Rate());
        goal("success >= 97 % at " + SizeName(sizes[si]), total[si].ours.Rate() >= 0.97, buf);
    }
    // Starting at 1, only a lens below 100 % can take its place, and the name stays empty if there
    // is none. Among equal rates the first lens is kept.
    double worstLens = 1;
    std::string worstLensName;
    for (const auto& row : byLens.order) {
        // Both sizes are merged before the rate is taken, so a lens is judged on all its frames
        // together.
        Score s;
        for (const auto& [size, r] : byLens.cells[row]) s.Merge(r.ours);
        if (s.Rate() < worstLens) worstLens = s.Rate(), worstLensName = row;
    }
    std::snprintf(buf, sizeof buf, "worst %s: %.1f %%", worstLensName.c_str(), 100 * worstLens);
    goal("success >= 97 % for every lens", worstLens >= 0.97, buf);
    std::string below;
    // Compares each path at each size separately, the "all" row included. With 57 successes
    // against 58 on the same 60 frames, " turn@640x480" would be added to the list; the small
    // margin keeps rounding from counting as a shortfall.
    for (const auto& row : byPath.order)
        for (const auto& [size, r] : byPath.cells[row])
            if (r.ours.Rate() + 1e-9 < r.plain.Rate()) below += " " + row + "@" + size;
    goal("no camera path below the plain detector", below.empty(), below.empty() ? "none" : below);
    {
        // Both sizes together, judged against 90 % where the overall goals ask for 97 %.
        Run oblique;
        for (const auto& [size, r] : byPath.cells["oblique"])
            oblique.ours.Merge(r.ours), oblique.plain.Merge(r.plain);
        std::snprintf(buf, sizeof buf, "%.1f %% of frames, %.1f px (plain %.1f %%)",
                      100 * oblique.ours.Rate(), oblique.ours.MeanError(),
                      100 * oblique.plain.Rate());
        goal("a flat target found at a 60 deg oblique view", oblique.ours.Rate() >= 0.9, buf);
    }
    Score oursAll, plainAll;
    // The three tables hold different runs, so their scores can be added. The "all" row is skipped
    // because its frames are already in the rows of the paths, and each false report there would
    // count twice.
    for (const auto& t : {&byPath, &singleTable, &calibratedTable})
        for (const auto& row : t->order)
            if (row != "all")
                for (const auto& [size, r] : t->cells.at(row))
                    oursAll.Merge(r.ours), plainAll.Merge(r.plain);
    std::snprintf(buf, sizeof buf, "%d false, %d wrong-target frames (plain %d, %d)",
                  oursAll.falseFrames, oursAll.wrongTarget, plainAll.falseFrames,
                  plainAll.wrongTarget);
    goal("no false and no wrong-target reports",
         oursAll.falseFrames == 0 && oursAll.wrongTarget == 0, buf);
    std::snprintf(buf, sizeof buf, "at most frame %d, %d never (plain %d, %d never)",
                  smallFirst.ours.maxFirstFound, smallFirst.ours.neverFound,
                  smallFirst.plain.maxFirstFound, smallFirst.plain.neverFound);
    // The index counts from 0 and is the worst over all runs of the "small" path, so one slow
    // sequence is enough to miss the goal. Sequences without any find are counted separately and
    // must be none.
    goal("a target a fifth of the frame wide found within 3 frames",
         smallFirst.ours.maxFirstFound <= 3 && smallFirst.ours.neverFound == 0, buf);
    for (const auto& t : timing) {
        std::snprintf(buf, sizeof buf, "%.2f ms vs plain %.2f ms on the same frames (medians)",
                      Median(t.detect), Median(t.plainSame));
        // Detection is held against the plain detector on the very same frames, steady tracking
        // below against its median over all frames of the sequence.
        goal("a detection frame no dearer than the plain detector's at " + t.size,
             Median(t.detect) <= Median(t.plainSame), buf);
        std::snprintf(buf, sizeof buf, "%.2f ms vs plain %.2f ms: %.1fx", Median(t.track),
                      Median(t.plain), Median(t.plain) / std::max(1e-9, Median(t.track)));
        goal("steady tracking >= 5x cheaper than the plain detector at " + t.size,
             Median(t.plain) >= 5 * Median(t.track), buf);
    }
    // The plot is drawn after the "all" row was added, so that row appears as the last pair of
    // bars in the left panel. The path is printed only if the picture could be written.
    if (cv::imwrite(plotPath, Plot(byPath, byLens, sizes)))
        std::printf("\nplot: %s\n", plotPath.c_str());
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
