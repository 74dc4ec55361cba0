// Feature files: arbitrary bytes read as a compiled data set. Whatever loads must be consistent
// (one descriptor row of 32 bytes per feature, frontal count within the features).
// KORVEL_FUZZ_WRITE_SEED=PATH writes a small valid file to start a corpus from.
#include <cstdlib>

#include "platform/ar/vision/dataset.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void WriteSeed(const char* path) {
    platform::ar::TargetModel model;
    model.name = "seed";
    model.imagePath = "seed.png";
    model.imageSize = cv::Size(64, 32);
    model.geometry = platform::ar::TargetGeometry::Plane(0.1, 0.05);
    for (int i = 0; i < 4; ++i)
        model.features.uv.emplace_back(0.2f * static_cast<float>(i + 1), 0.5f);
    model.features.descriptors = cv::Mat(4, 32, CV_8U, cv::Scalar(7));
    model.features.frontalCount = 4;
    model.features.coverage = 0.25;
    model.features.thumbnail = cv::Mat(8, 16, CV_8U, cv::Scalar(128));
    std::string error;
    std::exit(platform::ar::SaveFeatureFile(path, {model}, error) ? 0 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seed = std::getenv("KORVEL_FUZZ_WRITE_SEED")) WriteSeed(seed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const std::string path = fuzz::WriteScratch("fuzz.features", fuzz::Text(data, size));
    std::vector<platform::ar::TargetModel> targets;
    std::string error;
    if (!platform::ar::LoadFeatureFile(path, targets, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    for (const auto& t : targets) {
        const auto& f = t.features;
        if (f.descriptors.rows != static_cast<int>(f.uv.size())) __builtin_trap();
        if (!f.uv.empty() && (f.descriptors.cols != 32 || f.descriptors.type() != CV_8U))
            __builtin_trap();
        if (f.frontalCount < 0 || f.frontalCount > static_cast<int>(f.uv.size())) __builtin_trap();
    }
    return 0;
}
