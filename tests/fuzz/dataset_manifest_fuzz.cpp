// Data-set manifests: arbitrary bytes as dataset.json. A refusal names the file; an accepted
// manifest has a name and targets with names, images and positive widths.
#include "platform/ar/vision/dataset.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const std::string path =
        fuzz::WriteScratch(platform::ar::kManifestFileName, fuzz::Text(data, size));
    platform::ar::Manifest manifest;
    std::string error;
    if (!platform::ar::LoadManifest(path, manifest, error)) {
        if (error.find(path) == std::string::npos) __builtin_trap();
        return 0;
    }
    for (const auto& target : manifest.targets)
        if (target.name.empty() || target.image.empty() || !(target.width > 0)) __builtin_trap();
    return 0;
}
