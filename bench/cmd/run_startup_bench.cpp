// Start-up: the time to the first frame of the shipped scene headless (`korvel run --frames 1`)
// beside a bare `korvel version` and beside egl_floor (a bare EGL context, one clear and its
// readback), interleaved round by round, each a fresh process, by wall time (and, beside it, the
// CPU time the process used, which other work on a shared machine disturbs less). "first frame"
// is the time from the start of the process to the moment the renderer finished its first frame
// (the run stamps it); "to exit" is the same run until the process ended. Goal: the first frame
// within 2x `korvel version`.
// `--baseline PATH` adds the first frame of another korvel binary (an older build) to each
// round, for a before-and-after measured in the same run.
//
//   run_startup_bench [--scene FILE] [--rounds R] [--korvel PATH] [--floor PATH]
//                     [--baseline PATH]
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

constexpr useconds_t kSettleMicroseconds = 100 * 1000;

}  // namespace

int main(int argc, char** argv) {
    std::string korvel = KORVEL_BINARY_DIR "/cmd/korvel/korvel";
    std::string floor = KORVEL_BINARY_DIR "/bench/cmd/egl_floor";
    std::string scene = KORVEL_SOURCE_DIR "/content/scenes/korvel.json";
    std::string baseline;
    int rounds = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--scene")
            scene = argv[i + 1];
        else if (flag == "--korvel")
            korvel = argv[i + 1];
        else if (flag == "--floor")
            floor = argv[i + 1];
        else if (flag == "--baseline")
            baseline = argv[i + 1];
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
        std::vector<double> wall, cpu;
        bool toFirstFrame = false;
        std::vector<double> firstFrame;
    };
    enum { kVersion, kFloor, kFrame, kBaseline };
    std::vector<Case> cases = {
        {"korvel version", korvel, {"version"}, {}, {}},
        {"egl floor", floor, {}, {}, {}},
        {"first frame", korvel, bench::RunArgs(scene, "headless", 1, work), {}, {}, true, {}},
    };
    if (!baseline.empty())
        cases.push_back({"baseline frame", baseline, cases[kFrame].args, {}, {}, true, {}});
    std::vector<double> vsVersion, exitVsVersion, vsFloor, floorVsVersion, vsBaseline,
        firstVsBaseline;
    int status = 0;
    for (int r = 0; r < rounds + 1; ++r) {  // the first round warms the caches and is dropped
        std::vector<bench::RunSample> samples;
        bool ok = true;
        for (const Case& c : cases) {
            // The kernel finishes tearing down the previous process for a while after it is
            // reaped, on the same cores: a run started at once would pay for part of that.
            usleep(kSettleMicroseconds);
            samples.push_back(c.toFirstFrame ? bench::RunKorvelToFirstFrame(c.program, c.args)
                                             : bench::RunKorvel(c.program, c.args));
            if (!samples.back().ok) {
                std::fprintf(stderr, "run_startup_bench: %s failed\n", c.name);
                status = 1;
                ok = false;
            }
        }
        if (r == 0 || !ok) continue;
        for (std::size_t c = 0; c < cases.size(); ++c) {
            cases[c].wall.push_back(samples[c].seconds);
            cases[c].cpu.push_back(samples[c].cpuSeconds);
            if (samples[c].firstFrameSeconds > 0)
                cases[c].firstFrame.push_back(samples[c].firstFrameSeconds);
        }
        // The first frame by its own stamp, else (a build that writes none) to the exit.
        const auto frameTime = [&](int c) {
            const bench::RunSample& s = samples[static_cast<std::size_t>(c)];
            return s.firstFrameSeconds > 0 ? s.firstFrameSeconds : s.seconds;
        };
        vsVersion.push_back(frameTime(kFrame) / samples[kVersion].seconds);
        exitVsVersion.push_back(samples[kFrame].seconds / samples[kVersion].seconds);
        vsFloor.push_back(frameTime(kFrame) / samples[kFloor].seconds);
        floorVsVersion.push_back(samples[kFloor].seconds / samples[kVersion].seconds);
        if (!baseline.empty()) {
            vsBaseline.push_back(samples[kFrame].seconds / samples[kBaseline].seconds);
            if (samples[kFrame].firstFrameSeconds > 0 && samples[kBaseline].firstFrameSeconds > 0)
                firstVsBaseline.push_back(samples[kFrame].firstFrameSeconds /
                                          samples[kBaseline].firstFrameSeconds);
        }
    }
    std::printf("scene %s, %d interleaved rounds\n%-15s %9s %9s   %9s %9s\n", scene.c_str(), rounds,
                "case", "wall min", "median", "cpu min", "median");
    for (const Case& c : cases) {
        if (c.toFirstFrame && !c.firstFrame.empty()) {
            std::printf("%-15s %8.3fs %8.3fs\n", c.name, Min(c.firstFrame), Median(c.firstFrame));
            std::printf("%-15s %8.3fs %8.3fs   %8.3fs %8.3fs\n", "  to exit", Min(c.wall),
                        Median(c.wall), Min(c.cpu), Median(c.cpu));
        } else {
            std::printf("%-15s %8.3fs %8.3fs   %8.3fs %8.3fs\n", c.name, Min(c.wall),
                        Median(c.wall), Min(c.cpu), Median(c.cpu));
        }
    }
    std::printf("%-26s %6.2fx min %6.2fx median\n", "first frame / version", Min(vsVersion),
                Median(vsVersion));
    std::printf("%-26s %6.2fx min %6.2fx median\n", "  to exit / version", Min(exitVsVersion),
                Median(exitVsVersion));
    std::printf("%-26s %6.2fx min %6.2fx median\n", "first frame / egl floor", Min(vsFloor),
                Median(vsFloor));
    std::printf("%-26s %6.2fx min %6.2fx median\n", "egl floor / version", Min(floorVsVersion),
                Median(floorVsVersion));
    if (!firstVsBaseline.empty())
        std::printf("%-26s %6.2fx min %6.2fx median\n", "first frame / baseline",
                    Min(firstVsBaseline), Median(firstVsBaseline));
    if (!baseline.empty())
        std::printf("%-26s %6.2fx min %6.2fx median\n", "to exit / baseline", Min(vsBaseline),
                    Median(vsBaseline));
    std::printf("goal: first frame within 2x korvel version\n");
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}
