// Detections of one compiled data set on one set of frames, written as JSON, so that two builds
// (x86-64 and aarch64) can be compared on the same input files:
//   cross_detections frames DATASET FRAMES_DIR        writes synthetic frames of every target
//   cross_detections detect DATASET FRAMES_DIR OUT.json [--compare REF.json [--tolerance PX]]
// `detect` runs the detector on each frame on its own (no tracking history), and with --compare
// exits 1 unless every frame finds the same targets with corners within the tolerance.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "platform/ar/vision/camera_source.h"
#include "platform/ar/vision/dataset.h"
#include "platform/ar/vision/detector.h"
#include "platform/ar/vision/features.h"

namespace {
namespace fs = std::filesystem;
using namespace platform::ar;

// Frames taken from each target's approach: far, middle and near.
constexpr int kFramesOfEachTarget[] = {20, 45, 70};

// A failed load is reported here on stderr, so callers only turn false into their own failure
// value: exit code 1 in WriteFrames, a null JSON in Detect.
bool Load(const std::string& dataset, DataSetData& data) {
    std::string error;
    if (!LoadDataSetData(dataset, {}, data, error)) {
        std::cerr << "cross_detections: " << error << "\n";
        return false;
    }
    return true;
}

// Plays the synthetic approach of each target in turn and saves the frames listed in
// kFramesOfEachTarget as NAME-INDEX.png, for example merlot-45.png for a target named merlot.
// Returns the process exit code: 1 if the data set, a camera source or an image write fails, or if
// nothing was written at all.
int WriteFrames(const std::string& dataset, const fs::path& dir) {
    DataSetData data;
    if (!Load(dataset, data)) return 1;
    std::vector<LabelArt> labels;
    // The list covers every target before the first source is made, because each source gets the
    // full list and picks its target by the name in the spec string.
    for (const auto& t : data.targets) labels.push_back({t.name, t.imagePath, {}, t.geometry});
    fs::create_directories(dir);
    int written = 0;
    for (const auto& t : data.targets) {
        std::string error;
        auto source = MakeCameraSource("synthetic:approach/" + t.name, labels, error);
        if (!source || !source->Open(error)) {
            std::cerr << "cross_detections: " << t.name << ": " << error << "\n";
            return 1;
        }
        Frame frame;
        // i is the index of the frame just read, and frames between the listed ones must still be
        // read to advance the source. The last array entry ends the loop, so kFramesOfEachTarget
        // has to stay in ascending order. A source that runs out earlier just yields fewer files.
        for (int i = 0;
             source->Read(frame) && i <= kFramesOfEachTarget[std::size(kFramesOfEachTarget) - 1];
             ++i) {
            if (std::find(std::begin(kFramesOfEachTarget), std::end(kFramesOfEachTarget), i) ==
                std::end(kFramesOfEachTarget))
                continue;
            const fs::path file = dir / (t.name + "-" + std::to_string(i) + ".png");
            if (!cv::imwrite(file.string(), frame.image)) {
                std::cerr << "cross_detections: cannot write " << file << "\n";
                return 1;
            }
            ++written;
        }
    }
    std::cout << "cross_detections: " << written << " frames in " << dir << "\n";
    return written > 0 ? 0 : 1;
}

// Builds an object of file name -> target name -> corners and inlier count, the layout Compare
// reads back. Null means failure, already reported on stderr; a folder without .png files gives an
// empty object instead, which main does not treat as a failure.
nlohmann::json Detect(const std::string& dataset, const fs::path& dir) {
    DataSetData data;
    if (!Load(dataset, data)) return nullptr;
    std::vector<std::shared_ptr<const TargetModel>> targets;
    // The models are moved out of data, so from here on target names must be read from `targets`,
    // not from data.targets.
    for (auto& t : data.targets)
        targets.push_back(std::make_shared<const TargetModel>(std::move(t)));
    Detector detector;
    detector.SetTargets(targets);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".png") files.push_back(entry.path());
    // directory_iterator gives entries in no specified order; sorting makes both builds run the
    // detector over the files in the same sequence.
    std::sort(files.begin(), files.end());
    nlohmann::json frames = nlohmann::json::object();
    for (const auto& file : files) {
        const cv::Mat image = cv::imread(file.string(), cv::IMREAD_COLOR);
        if (image.empty()) {
            std::cerr << "cross_detections: cannot read " << file << "\n";
            return nullptr;
        }
        nlohmann::json found = nlohmann::json::object();
        for (const auto& d : detector.Detect(
                 ToGrey(image), Intrinsics::FromFieldOfView(image.cols, image.rows, 60))) {
            // Corners are stored as [x, y] pairs in the detector's order. Compare matches them by
            // position, so a different starting corner would count as a difference.
            nlohmann::json corners = nlohmann::json::array();
            for (const auto& c : d.corners) corners.push_back({c.x, c.y});
            // d.target is an index into the list handed to SetTargets, so `targets` must keep that
            // order and size while detections are read. Results are keyed by name, since Compare
            // looks them up that way.
            found[targets[std::size_t(d.target)]->name] = {{"corners", corners},
                                                           {"inliers", d.inliers}};
        }
        frames[file.filename().string()] = found;
    }
    return frames;
}

// Every frame of the reference finds the same targets, each corner within `tolerance` pixels.
bool Compare(const nlohmann::json& ref, const nlohmann::json& got, double tolerance) {
    // Equal counts alone don't prove equal sets: with frames {a, b} against {a, c} the sizes
    // match, and the loop below reports b as missing. A frame that exists only in `got` shows up
    // through the count.
    bool same = ref.size() == got.size();
    if (!same)
        std::cerr << "frames: " << ref.size() << " in the reference, " << got.size() << " here\n";
    double worst = 0;
    int detections = 0;
    for (const auto& [frame, refFound] : ref.items()) {
        if (!got.contains(frame)) {
            std::cerr << frame << ": missing here\n";
            same = false;
            continue;
        }
        const auto& gotFound = got[frame];
        for (const auto& [name, r] : refFound.items()) {
            if (!gotFound.contains(name)) {
                std::cerr << frame << ": " << name << " found in the reference only\n";
                same = false;
                continue;
            }
            ++detections;
            // The distance is Euclidean, not per axis: dx 3 and dy 4 give 5 px. Only the largest
            // over all frames is kept, and it is judged once at the end.
            for (std::size_t c = 0; c < r["corners"].size(); ++c) {
                const double dx = r["corners"][c][0].get<double>() -
                                  gotFound[name]["corners"][c][0].get<double>();
                const double dy = r["corners"][c][1].get<double>() -
                                  gotFound[name]["corners"][c][1].get<double>();
                worst = std::max(worst, std::hypot(dx, dy));
            }
        }
        // The loop above walks the reference's targets, so extra detections in `got` need this
        // second pass the other way round.
        for (const auto& [name, g] : gotFound.items())
            if (!refFound.contains(name)) {
                std::cerr << frame << ": " << name << " found here only\n";
                same = false;
            }
    }
    std::cout << "cross_detections: " << ref.size() << " frames, " << detections
              << " detections in both, largest corner difference " << worst << " px (tolerance "
              << tolerance << ")\n";
    // With no detection on both sides `worst` stays 0 and would pass any tolerance of 0 or more,
    // so an empty comparison is made to fail.
    if (detections == 0) {
        std::cerr << "no detections to compare\n";
        same = false;
    }
    return same && worst <= tolerance;
}

int Usage() {
    std::cerr << "usage: cross_detections frames DATASET FRAMES_DIR\n"
                 "       cross_detections detect DATASET FRAMES_DIR OUT.json [--compare REF.json "
                 "[--tolerance PX]]\n";
    return 2;
}

}  // namespace

// Exit codes: 0 for success, 1 for a failed run or a comparison that differs, 2 for wrong
// arguments.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "frames") return WriteFrames(args[1], args[2]);
    // The size test comes first, so args[0] is not touched when there are no arguments. A `frames`
    // call with the wrong number of arguments also ends up here.
    if (args.size() < 4 || args[0] != "detect") return Usage();
    std::string reference;
    double tolerance = 1.0;
    // Options start after the four positional arguments and come in pairs of flag and value; a
    // flag without its value gets the usage text. --tolerance without --compare is accepted and
    // has no effect.
    for (std::size_t i = 4; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return Usage();
        if (args[i] == "--compare")
            reference = args[i + 1];
        else if (args[i] == "--tolerance")
            tolerance = std::stod(args[i + 1]);
        else
            return Usage();
    }
    const nlohmann::json frames = Detect(args[1], args[2]);
    if (frames.is_null()) return 1;
    // The output is written before any comparison, so it is there to inspect when the comparison
    // fails. The temporary stream closes at the end of this statement.
    std::ofstream(args[3]) << frames.dump(1) << "\n";
    if (reference.empty()) return 0;
    std::ifstream in(reference);
    // Parsing with exceptions off turns a missing or malformed reference into a discarded value,
    // which the check below reports.
    const nlohmann::json ref = nlohmann::json::parse(in, nullptr, false);
    if (ref.is_discarded() || !ref.is_object()) {
        std::cerr << "cross_detections: cannot read the reference " << reference << "\n";
        return 1;
    }
    return Compare(ref, frames, tolerance) ? 0 : 1;
}
