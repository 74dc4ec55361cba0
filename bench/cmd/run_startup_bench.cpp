// Start-up: the time to the first frame of the shipped scene headless (`korvel run --frames 1`)
// beside a bare `korvel version` and beside egl_floor (a bare EGL context, one clear and its
// readback: what no headless run can go under), interleaved round by round, each a fresh
// process, by wall time. Goal: the first frame within 2x `korvel version`.
//
//   run_startup_bench [--scene FILE] [--rounds R] [--korvel PATH] [--floor PATH]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/cmd/run_process.h"

namespace {

namespace fs = std::filesystem;
using bench::Median;
using bench::Min;

}  // namespace

int main(int argc, char** argv) {
    std::string korvel = KORVEL_BINARY_DIR "/cmd/korvel/korvel";
    std::string floor = KORVEL_BINARY_DIR "/bench/cmd/egl_floor";
    std::string scene = KORVEL_SOURCE_DIR "/content/scenes/korvel.json";
    int rounds = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--scene")
            scene = argv[i + 1];
        else if (flag == "--korvel")
            korvel = argv[i + 1];
        else if (flag == "--floor")
            floor = argv[i + 1];
        else if (flag == "--rounds")
            rounds = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "run_startup_bench: unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    const fs::path work =
        fs::temp_directory_path() / ("korvel_run_startup_" + std::to_string(getpid()));
    bench::WriteLoopbackConfig(work);
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> args;
        std::vector<double> wall;
    };
    std::vector<Case> cases = {
        {"korvel version", korvel, {"version"}, {}},
        {"egl floor", floor, {}, {}},
        {"first frame", korvel, bench::RunArgs(scene, "headless", 1, work), {}},
    };
    std::vector<double> vsVersion, vsFloor, floorVsVersion;
    int status = 0;
    for (int r = 0; r < rounds + 1; ++r) {  // the first round warms the caches and is dropped
        double wall[3] = {0, 0, 0};
        bool ok = true;
        for (std::size_t c = 0; c < cases.size(); ++c) {
            const bench::RunSample s = bench::RunKorvel(cases[c].program, cases[c].args);
            if (!s.ok) {
                std::fprintf(stderr, "run_startup_bench: %s failed\n", cases[c].name);
                status = 1;
                ok = false;
            }
            wall[c] = s.seconds;
        }
        if (r == 0 || !ok) continue;
        for (std::size_t c = 0; c < cases.size(); ++c) cases[c].wall.push_back(wall[c]);
        vsVersion.push_back(wall[2] / wall[0]);
        vsFloor.push_back(wall[2] / wall[1]);
        floorVsVersion.push_back(wall[1] / wall[0]);
    }
    std::printf("scene %s, %d interleaved rounds, wall time\n%-15s %9s %9s\n", scene.c_str(),
                rounds, "case", "min", "median");
    for (const Case& c : cases)
        std::printf("%-15s %8.3fs %8.3fs\n", c.name, Min(c.wall), Median(c.wall));
    std::printf("%-26s %6.2fx min %6.2fx median\n", "first frame / version", Min(vsVersion),
                Median(vsVersion));
    std::printf("%-26s %6.2fx min %6.2fx median\n", "first frame / egl floor", Min(vsFloor),
                Median(vsFloor));
    std::printf("%-26s %6.2fx min %6.2fx median\n", "egl floor / version", Min(floorVsVersion),
                Median(floorVsVersion));
    std::printf("goal: first frame within 2x korvel version\n");
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}
