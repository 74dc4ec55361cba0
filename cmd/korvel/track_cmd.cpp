// `korvel track --dataset NAME_OR_MANIFEST --camera SOURCE [--report FILE.json]`: runs the tracker
// on a camera source without a World and prints each target's status, pose and four corners in
// pixels (top-left, top-right, bottom-right, bottom-left) whenever its status changes (every frame
// with --verbose), then a summary; with a synthetic source also the corner error against the
// truth, and the lens behind the poses (calibrated, estimated or assumed). The report is written
// frame by frame as the run goes, so a long run keeps no frames in memory.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "cmd/korvel/checks.h"
#include "cmd/korvel/command.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/ar/vision/camera_source.h"
#include "platform/ar/vision/dataset.h"
#include "platform/ar/vision/evaluation.h"
#include "platform/ar/vision/synthetic.h"
#include "platform/ar/vision/tracker.h"

namespace {

using namespace platform::ar;

// A still image repeats for ever: without --frames a run on one stops after this many frames.
constexpr int kStillFrames = 30;

// Filled by the command-line parser and then read by RunTrack. An empty report or calibration
// means that none was asked for, and an unset maxFrames lets the kind of source decide.
struct TrackOptions {
    std::vector<std::string> datasets;
    std::string camera;
    std::string report;
    std::string calibration;
    std::optional<int> maxFrames;
    bool quiet = false;
    bool verbose = false;
};

// snprintf cuts the text at 63 characters rather than write past the buffer.
std::string Fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// A mean over `count` items, or "n/a" when there were none.
std::string MeanOrNa(double mean, int count, int digits, const char* unit) {
    return count > 0 ? Fixed(mean, digits) + unit : std::string("n/a");
}

// The JSON counterpart of MeanOrNa: null keeps "nothing measured" apart from a true mean of 0.
nlohmann::json MeanOrNull(double mean, int count) {
    return count > 0 ? nlohmann::json(mean) : nlohmann::json(nullptr);
}

// The sources read from files: a missing or unreadable file is bad input, not a failure.
bool IsFileSource(const std::string& spec, std::string& path) {
    for (const char* kind : {"file:", "still:", "images:"}) {
        const std::string prefix = kind;
        // Searching backwards from position 0 can match only at the very start, so "file:clip.mp4"
        // gives the path "clip.mp4", while "webcam:0" matches no prefix and leaves the path
        // untouched.
        if (spec.rfind(prefix, 0) == 0) {
            path = spec.substr(prefix.size());
            return true;
        }
    }
    return false;
}

// Writes the report's frames as they come: the file is a JSON object whose "frames" array is
// closed, with the summary, at the end.
class ReportWriter {
  public:
    // Writes everything up to the open "frames" array, so the file is not valid JSON until Finish
    // has run. Going through dump() quotes and escapes the names, for instance the backslashes of
    // a Windows path.
    bool Open(const std::string& path, const TrackOptions& o) {
        out_.open(path, std::ios::trunc);
        if (!out_) return false;
        out_ << "{\"camera\": " << nlohmann::json(o.camera).dump()
             << ", \"datasets\": " << nlohmann::json(o.datasets).dump() << ", \"frames\": [";
        return static_cast<bool>(out_);
    }
    bool IsOpen() const { return out_.is_open(); }
    void Frame(const nlohmann::json& frame) {
        // The comma goes before each frame but the first, so the array never ends in a stray comma
        // and a run without frames still closes as an empty array.
        out_ << (first_ ? "\n" : ",\n") << frame.dump();
        first_ = false;
    }
    bool Finish(const nlohmann::json& summary) {
        out_ << "\n], \"summary\": " << summary.dump(1) << "}\n";
        // Closing flushes what is still buffered, so a full disk may show only here. A stream's
        // error state stays set once a write fails, so this one check also covers the earlier
        // Frame calls.
        out_.close();
        return !out_.fail();
    }

  private:
    std::ofstream out_;
    bool first_ = true;
};

// Runs in three stages: load the data sets and open the source, track frame by frame, then print
// the summary and finish the report. The returned exit code tells bad input from a failure while
// running.
int RunTrack(const TrackOptions& o) {
    std::vector<std::shared_ptr<const TargetModel>> targets;
    std::vector<LabelArt> labels;
    for (const auto& name : o.datasets) {
        DataSetData data;
        std::string error;
        if (!LoadDataSetData(name, ArEngine::DataSetRoots(), data, error)) {
            std::cerr << "korvel track: " << error << "\n";
            return korvel::cli::kExitBadInput;
        }
        for (auto& t : data.targets) {
            // The label has to copy its fields before the next line moves the target away. Labels
            // go to the camera source, which may have to draw them, and the shared models go to
            // the tracker.
            labels.push_back({t.name, t.imagePath, {}, t.geometry});
            targets.push_back(std::make_shared<const TargetModel>(std::move(t)));
        }
    }
    std::string path;
    const bool fromFile = IsFileSource(o.camera, path);
    // Checked ahead of the source so that the message names the missing path. An empty path passes
    // here and is left to the source.
    if (fromFile && !path.empty() && !std::filesystem::exists(path)) {
        std::cerr << "korvel track: camera source '" << o.camera << "': " << path
                  << " does not exist\n";
        return korvel::cli::kExitBadInput;
    }
    std::string error;
    auto source = MakeCameraSource(o.camera, labels, error);
    if (!source) {
        std::cerr << "korvel track: " << error << "\n";
        return korvel::cli::kExitBadInput;
    }
    if (!o.calibration.empty()) {
        Intrinsics k;
        if (!LoadCalibration(o.calibration, k, error)) {
            std::cerr << "korvel track: " << error << "\n";
            return korvel::cli::kExitBadInput;
        }
        source->SetCalibration(k);
    }
    if (!source->Open(error)) {
        std::cerr << "korvel track: " << error << "\n";
        // A file that exists but does not open is still bad input (exit code 2); a webcam or
        // synthetic source that does not open is a failure (1).
        return fromFile ? korvel::cli::kExitBadInput : korvel::cli::kExitFailure;
    }
    ReportWriter report;
    // Opened only after the data sets, calibration and source have been accepted, because opening
    // truncates the file: a refused command leaves an earlier report intact.
    if (!o.report.empty() && !report.Open(o.report, o)) {
        std::cerr << "korvel track: cannot write the report '" << o.report << "'\n";
        return korvel::cli::kExitFailure;
    }
    const bool still = o.camera.rfind("still:", 0) == 0;
    // An explicit --frames wins, then the still-image default, and 0 means no limit: "still:a.png"
    // stops after 30 frames, or after 10 with --frames 10, and a video runs to its end.
    const int maxFrames = o.maxFrames ? *o.maxFrames : still ? kStillFrames : 0;
    Tracker tracker;
    tracker.SetTargets(targets);
    Evaluator evaluator;
    std::map<std::string, TargetStatus> lastStatus;
    Frame frame;
    bool synthetic = false;
    Intrinsics given;  // the intrinsics handed to the tracker with the last frame
    // The limit is tested before Read, so no frame is taken from the source beyond the last one
    // counted.
    while ((maxFrames <= 0 || evaluator.result().frames < maxFrames) && source->Read(frame)) {
        // A frame with truth uses the source's own intrinsics as they are, to match the truth it
        // is measured against. Other frames get theirs from the picture size and whatever the
        // source knows.
        const Intrinsics k =
            frame.truth ? source->intrinsics()
                        : IntrinsicsFor(frame.image.cols, frame.image.rows, source->intrinsics());
        given = k;
        const auto& results = tracker.Process(frame.image, k);
        const auto errors = evaluator.Add(frame, results, tracker.stats());
        // One frame with truth is enough to turn on the error figures in the summary.
        synthetic = synthetic || frame.truth.has_value();
        nlohmann::json jf{{"index", frame.index}, {"targets", nlohmann::json::array()}};
        const bool writeReport = report.IsOpen();
        for (const auto& r : results) {
            nlohmann::json jt{{"name", r.name}, {"status", StatusName(r.status)}};
            std::string line =
                "frame " + std::to_string(frame.index) + " " + r.name + ": " + StatusName(r.status);
            // Pose and corners exist only for a found target, so a report entry for any other
            // status holds just the name and the status.
            if (IsFound(r.status)) {
                const EnginePose p = ToEnginePose(r.pose);
                jt["position"] = {p.position[0], p.position[1], p.position[2]};
                jt["rotation"] = {p.rotation[0], p.rotation[1], p.rotation[2], p.rotation[3]};
                jt["corners"] = nlohmann::json::array();
                line += " position (" + Fixed(p.position[0], 4) + ", " + Fixed(p.position[1], 4) +
                        ", " + Fixed(p.position[2], 4) + ") rotation (" + Fixed(p.rotation[0], 4) +
                        ", " + Fixed(p.rotation[1], 4) + ", " + Fixed(p.rotation[2], 4) + ", " +
                        Fixed(p.rotation[3], 4) + ") corners";
                for (const auto& c : r.corners) {
                    jt["corners"].push_back({c.x, c.y});
                    line += " (" + Fixed(c.x, 1) + ", " + Fixed(c.y, 1) + ")";
                }
                // Not every found target has an error, for example on a camera without truth; the
                // key is then left out rather than written as 0.
                if (auto e = errors.find(r.name); e != errors.end()) {
                    jt["cornerError"] = e->second;
                    line += " error " + Fixed(e->second, 2) + " px";
                }
            }
            // A target's line is news only when its status changed (from no pose at the start).
            auto [last, added] = lastStatus.try_emplace(r.name, TargetStatus::NoPose);
            // Compared before the next line overwrites the old status. A target without a pose
            // from the start prints nothing until it is found, then once more when it is lost.
            const bool changed = last->second != r.status;
            last->second = r.status;
            if (!o.quiet && (o.verbose || changed)) std::cout << line << "\n";
            // The entry is moved from here, so nothing below may read it.
            if (writeReport) jf["targets"].push_back(std::move(jt));
        }
        if (writeReport) report.Frame(jf);
    }
    // The evaluation is closed before any mean is read from it. A negative first detection means
    // that no target was found.
    const Evaluation& e = evaluator.Finish();
    std::cout << "frames: " << e.frames << "\nframes found: " << e.framesFound
              << "\nfirst detection: "
              << (e.firstDetection < 0 ? std::string("none")
                                       : "frame " + std::to_string(e.firstDetection))
              << "\ndetection: " << MeanOrNa(e.MeanDetectMs(), e.detectFrames, 2, " ms per frame")
              << " (" << e.detectFrames << " frames)\ntracking: "
              << MeanOrNa(e.MeanTrackMs(), e.trackFrames, 2, " ms per frame") << " ("
              << e.trackFrames << " frames)\n";
    // The lens behind the poses: a calibration, or without one the tracker's estimate from the
    // targets it followed at a slant (the 60-degree default until they said enough).
    const Intrinsics lens = tracker.intrinsics();
    // The last frame's intrinsics decide "calibrated". Otherwise a focal length that differs from
    // the one handed in shows that the tracker has put its own estimate in place.
    const char* lensKind = given.calibrated                      ? "calibrated"
                           : lens.Valid() && lens.fx != given.fx ? "estimated"
                                                                 : "assumed";
    // Half the width over the focal length is the tangent of half the angle: 640 pixels wide with
    // fx 554.3 gives 2 * atan(0.577) = 60 degrees. An invalid lens reports 0 instead of dividing
    // by its focal length.
    const double fov =
        lens.Valid() ? 2.0 * std::atan(0.5 * lens.width / lens.fx) * 180.0 / CV_PI : 0.0;
    std::cout << "lens: " << Fixed(fov, 1) << " deg horizontal field of view (" << lensKind
              << ")\n";
    nlohmann::json summary{{"frames", e.frames},
                           {"horizontalFovDegrees", fov},
                           {"lens", lensKind},
                           {"framesFound", e.framesFound},
                           {"firstDetection", e.firstDetection},
                           {"detectionMsPerFrame", MeanOrNull(e.MeanDetectMs(), e.detectFrames)},
                           {"trackingMsPerFrame", MeanOrNull(e.MeanTrackMs(), e.trackFrames)}};
    if (synthetic) {
        const int errorCount = static_cast<int>(e.errors.size());
        std::cout << "mean corner error: " << MeanOrNa(e.MeanError(), errorCount, 2, " px")
                  << "\nsuccess rate: "
                  << (e.eligible > 0 ? Fixed(100 * e.SuccessRate(), 1) + " %" : std::string("n/a"))
                  << " of " << e.eligible
                  << " frames with a label covering a quarter of the frame\n";
        // The report keeps the success rate as a fraction while the console shows a percentage:
        // 0.95 here is printed as "95.0 %". Null stands for a run without eligible frames.
        summary["meanCornerError"] = MeanOrNull(e.MeanError(), errorCount);
        summary["successRate"] = MeanOrNull(e.SuccessRate(), e.eligible);
        summary["eligibleFrames"] = e.eligible;
        // This count and the next go only into the report; the console summary leaves them out.
        summary["falsePositiveFrames"] = e.falsePositiveFrames;
        summary["wrongTarget"] = e.wrongTarget;
    }
    // Finishing comes last because the summary closes the JSON object. A report that cannot be
    // completed fails the command even though the summary is already printed.
    if (report.IsOpen() && !report.Finish(summary)) {
        std::cerr << "korvel track: cannot write the report '" << o.report << "'\n";
        return korvel::cli::kExitFailure;
    }
    return korvel::cli::kExitOk;
}

// Joins the script names with ", " for the help text, so a new script appears there without an
// edit here.
std::string SyntheticNames() {
    std::string names;
    for (const std::string& n : ScriptNames()) names += (names.empty() ? "" : ", ") + n;
    return names;
}

korvel::cli::Registrar registrar{
    "track", [](CLI::App& root, int& exitCode) {
        auto* sub =
            root.add_subcommand("track", "Track the targets of a data set on a camera source");
        // The parser writes into these fields after this lambda has returned, so they live on the
        // heap, and the callback's copy of the pointer keeps them alive.
        auto o = std::make_shared<TrackOptions>();
        sub->add_option("--dataset", o->datasets, "Data set name, folder or manifest (repeatable)")
            ->required();
        sub->add_option("--camera", o->camera,
                        "webcam[:N], file:PATH, images:DIR, still:PATH (" +
                            std::to_string(kStillFrames) +
                            " frames unless --frames says otherwise) or synthetic:NAME")
            ->required();
        sub->add_option("--report", o->report, "Write every frame and the summary as JSON");
        sub->add_option("--calibration", o->calibration,
                        "Camera intrinsics (JSON: fx, fy, cx, cy, width, height)");
        // Refusing values below 1 keeps 0 free to mean "no limit" in RunTrack.
        sub->add_option("--frames", o->maxFrames,
                        "Stop after this many frames (default: until the source ends; " +
                            std::to_string(kStillFrames) + " for a still image)")
            ->check(korvel::cli::WholeNumberAtLeast(1));
        sub->add_flag("--quiet", o->quiet, "Print only the summary");
        sub->add_flag("--verbose", o->verbose,
                      "Print every target on every frame, not only status changes");
        sub->footer(
            "Synthetic sources: synthetic:SCRIPT[/LABEL[+LABEL]][@WIDTHxHEIGHT] with SCRIPT one "
            "of " +
            SyntheticNames() +
            "; bottle-SCRIPT wraps the labels on a bottle.\n"
            "Exit codes: 0 done, 2 bad arguments, data set or camera file, 1 failure while "
            "running.");
        // Runs once parsing has succeeded. The exit code is held by reference, so the caller's
        // variable has to outlive the parse.
        sub->callback([o, &exitCode] { exitCode = RunTrack(*o); });
    }};

}  // namespace
