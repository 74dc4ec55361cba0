// The tracker's work on a fixed set of frames, for counting its instructions on two
// architectures (bench/insn/count-insns runs it under qemu-user with count_insns.c):
//   tracker_insn_frames frames DATASET CAMERA DIR COUNT   writes COUNT frames of CAMERA as PNG
//                                                          files and their lens to DIR
//   tracker_insn_frames track DATASET DIR N               tracks the first N frames of DIR
// `track` decodes every frame of DIR before the first is tracked, so two runs with different N
// differ only by the tracking of the frames between them. Both architectures read the same
// lossless files, so they track the same pixels. Each frame prints one line: its index, whether
// it ran a full detection, its regional re-detections, and each target's status with its corners.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "platform/ar/vision/camera_source.h"
#include "platform/ar/vision/dataset.h"
#include "platform/ar/vision/tracker.h"

namespace {
namespace fs = std::filesystem;
using namespace platform::ar;

bool Load(const std::string& dataset, DataSetData& data) {
    std::string error;
    if (LoadDataSetData(dataset, {}, data, error)) return true;
    std::cerr << "tracker_insn_frames: " << error << "\n";
    return false;
}

int WriteFrames(const std::string& dataset, const std::string& camera, const fs::path& dir,
                int count) {
    DataSetData data;
    if (!Load(dataset, data)) return 1;
    std::vector<LabelArt> labels;
    for (const auto& t : data.targets) labels.push_back({t.name, t.imagePath, {}, t.geometry});
    std::string error;
    auto source = MakeCameraSource(camera, labels, error);
    if (!source || !source->Open(error)) {
        std::cerr << "tracker_insn_frames: " << error << "\n";
        return 1;
    }
    fs::create_directories(dir);
    Frame frame;
    Intrinsics k;
    int written = 0;
    for (; written < count && source->Read(frame); ++written) {
        // The lens the track command hands the tracker with this source's frames.
        k = frame.truth ? source->intrinsics()
                        : IntrinsicsFor(frame.image.cols, frame.image.rows, source->intrinsics());
        char name[32];
        std::snprintf(name, sizeof name, "%04d.png", written);
        if (!cv::imwrite((dir / name).string(), frame.image)) {
            std::cerr << "tracker_insn_frames: cannot write " << (dir / name) << "\n";
            return 1;
        }
    }
    if (written < count) {
        std::cerr << "tracker_insn_frames: " << camera << " ended after " << written << " frames\n";
        return 1;
    }
    std::ofstream(dir / "lens.json") << nlohmann::json{{"fx", k.fx},
                                                       {"fy", k.fy},
                                                       {"cx", k.cx},
                                                       {"cy", k.cy},
                                                       {"width", k.width},
                                                       {"height", k.height},
                                                       {"calibrated", k.calibrated}}
                                            .dump()
                                     << "\n";
    return 0;
}

int Track(const std::string& dataset, const fs::path& dir, int count) {
    DataSetData data;
    if (!Load(dataset, data)) return 1;
    std::vector<std::shared_ptr<const TargetModel>> targets;
    for (auto& t : data.targets)
        targets.push_back(std::make_shared<const TargetModel>(std::move(t)));
    std::ifstream lensFile(dir / "lens.json");
    const auto lens = nlohmann::json::parse(lensFile, nullptr, false);
    if (lens.is_discarded() || !lens.is_object()) {
        std::cerr << "tracker_insn_frames: cannot read " << (dir / "lens.json") << "\n";
        return 1;
    }
    Intrinsics k;
    k.fx = lens.value("fx", 0.0);
    k.fy = lens.value("fy", 0.0);
    k.cx = lens.value("cx", 0.0);
    k.cy = lens.value("cy", 0.0);
    k.width = lens.value("width", 0);
    k.height = lens.value("height", 0);
    k.calibrated = lens.value("calibrated", false);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".png") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<cv::Mat> images;
    for (const auto& file : files) {
        images.push_back(cv::imread(file.string(), cv::IMREAD_COLOR));
        if (images.back().empty()) {
            std::cerr << "tracker_insn_frames: cannot read " << file << "\n";
            return 1;
        }
    }
    if (count > static_cast<int>(images.size())) {
        std::cerr << "tracker_insn_frames: " << count << " frames asked, " << images.size()
                  << " in " << dir << "\n";
        return 1;
    }
    // The instruction sets OpenCV dispatches to here (an emulator's CPU may offer fewer).
    std::fprintf(stderr, "cpu features:");
    for (int id = 1; id < CV_HARDWARE_MAX_FEATURE; ++id)
        if (cv::checkHardwareSupport(id) && !cv::getHardwareFeatureName(id).empty())
            std::fprintf(stderr, " %s", cv::getHardwareFeatureName(id).c_str());
    std::fprintf(stderr, "\n");
    Tracker tracker;
    tracker.SetTargets(targets);
    for (int i = 0; i < count; ++i) {
        const auto& results = tracker.Process(images[std::size_t(i)], k);
        const FrameStats& stats = tracker.stats();
        std::printf("frame %d%s", i, stats.fullDetection ? " full-detection" : "");
        if (stats.regions > 0) std::printf(" regional-detections %d", stats.regions);
        for (const auto& r : results) {
            std::printf(" %s %s", r.name.c_str(), StatusName(r.status));
            if (IsFound(r.status))
                for (const auto& c : r.corners) std::printf(" %.1f,%.1f", c.x, c.y);
        }
        std::printf("\n");
    }
    return 0;
}

int Usage() {
    std::cerr << "usage: tracker_insn_frames frames DATASET CAMERA DIR COUNT\n"
                 "       tracker_insn_frames track DATASET DIR N\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 5 && args[0] == "frames")
            return WriteFrames(args[1], args[2], args[3], std::stoi(args[4]));
        if (args.size() == 4 && args[0] == "track")
            return Track(args[1], args[2], std::stoi(args[3]));
    } catch (const std::exception&) {  // a count that is not a number
    }
    return Usage();
}
