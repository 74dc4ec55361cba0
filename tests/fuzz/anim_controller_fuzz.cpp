// Animation controllers: arbitrary text as controller JSON; its states' clips come from a small
// fixed set (a missing one is refused like a missing file).
#include "engine/anim/controller_asset.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* kClip = R"({"name": "Pulse", "length": 1.0,
  "curves": [{"path": "", "component": "Transform", "property": "localScale.x",
              "keys": [{"time": 0, "value": 1, "mode": "smooth"}, {"time": 1, "value": 1.2}]},
             {"path": "Glow", "property": "active",
              "keys": [{"time": 0, "value": true, "mode": "constant"}]}],
  "events": [{"time": 0.5, "operation": "NextAnim"}]})";

std::shared_ptr<const engine::AnimationClip> LoadClip(const std::string& path, std::string* error) {
    if (path.rfind("anim/", 0) != 0) {
        *error = path + ": no such clip";
        return nullptr;
    }
    return engine::AnimationClip::Parse(kClip, path, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    std::string error;
    const auto controller =
        engine::ControllerAsset::Parse(fuzz::Text(data, size), "fuzz.json", LoadClip, &error);
    if (!controller && error.empty()) __builtin_trap();
    return 0;
}
