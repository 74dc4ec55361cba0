// Scene files: arbitrary text loaded into a fresh World with every component type of the app
// registered. A refusal must name the file and a JSON path; a load must leave a World that can
// run a frame and be torn down.
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    engine::World world;
    const auto result = engine::SceneLoader::LoadText(world, fuzz::Text(data, size), "fuzz.json");
    if (!result.ok) {
        if (result.error.rfind("fuzz.json: ", 0) != 0 || !result.roots.empty()) __builtin_trap();
        return 0;
    }
    world.Step();
    return 0;
}
