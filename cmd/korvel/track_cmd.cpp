// `korvel track --dataset NAME_OR_MANIFEST --camera SOURCE [--report FILE.json]`: runs the tracker
// on a camera source without a World and prints, per frame, each target's status, pose and four
// corners in pixels (top-left, top-right, bottom-right, bottom-left), then a summary; with a
// synthetic source also the corner error against the truth.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "cmd/korvel/command.h"
#include "platform/ar/components/ar_engine.h"
#include "platform/ar/vision/camera_source.h"
#include "platform/ar/vision/dataset.h"
#include "platform/ar/vision/evaluation.h"
#include "platform/ar/vision/tracker.h"

namespace {

using namespace platform::ar;

struct TrackOptions {
    std::vector<std::string> datasets;
    std::string camera;
    std::string report;
    std::string calibration;
    int maxFrames = 0;
    bool quiet = false;
};

std::string Fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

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
            labels.push_back({t.name, t.imagePath, {}, t.geometry});
            targets.push_back(std::make_shared<const TargetModel>(std::move(t)));
        }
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
        return korvel::cli::kExitFailure;
    }
    Tracker tracker;
    tracker.SetTargets(targets);
    Evaluator evaluator;
    nlohmann::json frames = nlohmann::json::array();
    Frame frame;
    bool synthetic = false;
    while ((o.maxFrames <= 0 || evaluator.result().frames < o.maxFrames) && source->Read(frame)) {
        const Intrinsics k = frame.truth ? source->intrinsics()
                                         : IntrinsicsFor(frame.image.cols, frame.image.rows, source->intrinsics());
        const auto& results = tracker.Process(frame.image, k);
        const auto errors = evaluator.Add(frame, results, tracker.stats());
        synthetic = synthetic || frame.truth.has_value();
        nlohmann::json jf{{"index", frame.index}, {"targets", nlohmann::json::array()}};
        for (const auto& r : results) {
            nlohmann::json jt{{"name", r.name}, {"status", StatusName(r.status)}};
            std::string line = "frame " + std::to_string(frame.index) + " " + r.name + ": " + StatusName(r.status);
            if (IsFound(r.status)) {
                const EnginePose p = ToEnginePose(r.pose);
                jt["position"] = {p.position[0], p.position[1], p.position[2]};
                jt["rotation"] = {p.rotation[0], p.rotation[1], p.rotation[2], p.rotation[3]};
                jt["corners"] = nlohmann::json::array();
                line += " position (" + Fixed(p.position[0], 4) + ", " + Fixed(p.position[1], 4) + ", " +
                        Fixed(p.position[2], 4) + ") rotation (" + Fixed(p.rotation[0], 4) + ", " +
                        Fixed(p.rotation[1], 4) + ", " + Fixed(p.rotation[2], 4) + ", " + Fixed(p.rotation[3], 4) +
                        ") corners";
                for (const auto& c : r.corners) {
                    jt["corners"].push_back({c.x, c.y});
                    line += " (" + Fixed(c.x, 1) + ", " + Fixed(c.y, 1) + ")";
                }
                if (auto e = errors.find(r.name); e != errors.end()) {
                    jt["cornerError"] = e->second;
                    line += " error " + Fixed(e->second, 2) + " px";
                }
            }
            if (!o.quiet) std::cout << line << "\n";
            jf["targets"].push_back(std::move(jt));
        }
        frames.push_back(std::move(jf));
    }
    const Evaluation& e = evaluator.Finish();
    std::cout << "frames: " << e.frames << "\nframes found: " << e.framesFound << "\nfirst detection: "
              << (e.firstDetection < 0 ? std::string("none") : "frame " + std::to_string(e.firstDetection))
              << "\ndetection: " << Fixed(e.MeanDetectMs(), 2) << " ms per frame (" << e.detectFrames
              << " frames)\ntracking: " << Fixed(e.MeanTrackMs(), 2) << " ms per frame (" << e.trackFrames
              << " frames)\n";
    nlohmann::json summary{{"frames", e.frames},
                           {"framesFound", e.framesFound},
                           {"firstDetection", e.firstDetection},
                           {"detectionMsPerFrame", e.MeanDetectMs()},
                           {"trackingMsPerFrame", e.MeanTrackMs()}};
    if (synthetic) {
        std::cout << "mean corner error: " << Fixed(e.MeanError(), 2) << " px\nsuccess rate: "
                  << Fixed(100 * e.SuccessRate(), 1) << " % of " << e.eligible
                  << " frames with a label covering a quarter of the frame\n";
        summary["meanCornerError"] = e.MeanError();
        summary["successRate"] = e.SuccessRate();
        summary["eligibleFrames"] = e.eligible;
        summary["falsePositiveFrames"] = e.falsePositiveFrames;
        summary["wrongTarget"] = e.wrongTarget;
    }
    if (!o.report.empty()) {
        std::ofstream out(o.report);
        out << nlohmann::json{{"camera", o.camera}, {"datasets", o.datasets}, {"frames", frames}, {"summary", summary}}
                   .dump(1)
            << "\n";
        if (!out) {
            std::cerr << "korvel track: cannot write the report '" << o.report << "'\n";
            return korvel::cli::kExitFailure;
        }
    }
    return korvel::cli::kExitOk;
}

korvel::cli::Registrar registrar{"track", [](CLI::App& root, int& exitCode) {
    auto* sub = root.add_subcommand("track", "Track the targets of a data set on a camera source");
    auto o = std::make_shared<TrackOptions>();
    sub->add_option("--dataset", o->datasets, "Data set name, folder or manifest (repeatable)")->required();
    sub->add_option("--camera", o->camera,
                    "webcam[:N], file:PATH, images:DIR, still:PATH or synthetic:NAME")->required();
    sub->add_option("--report", o->report, "Write every frame and the summary as JSON");
    sub->add_option("--calibration", o->calibration, "Camera intrinsics (JSON: fx, fy, cx, cy, width, height)");
    sub->add_option("--frames", o->maxFrames, "Stop after this many frames (default: until the source ends)");
    sub->add_flag("--quiet", o->quiet, "Print only the summary");
    sub->callback([o, &exitCode] { exitCode = RunTrack(*o); });
}};

}  // namespace
