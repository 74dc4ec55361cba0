// Peak memory of `korvel run` against the number of frames, on every backend. The frame loop
// waits for the renderer, so a long run must peak where a short one does: the goal is a
// 20,000-frame run within 10 % of a 600-frame run. Each run is a fresh process; its peak is the
// kernel's own accounting of the finished child (ru_maxrss).
//
//   run_memory_bench [--scene FILE] [--frames N,N,...] [--korvel PATH]
//
// The window backend runs only when a display exists. The scene's outside addresses point at a
// closed loopback port, so that the run sends nothing off this machine.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/cmd/run_process.h"

namespace {

namespace fs = std::filesystem;
using bench::RunKorvel;
using bench::RunSample;

std::vector<long long> ParseFrames(const std::string& text) {
    std::vector<long long> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) out.push_back(std::atoll(item.c_str()));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string korvel = KORVEL_BINARY_DIR "/cmd/korvel/korvel";
    std::string scene = KORVEL_BENCH_SCENE;
    std::vector<long long> frames = {1, 600, 3600, 20000};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--scene")
            scene = argv[i + 1];
        else if (flag == "--korvel")
            korvel = argv[i + 1];
        else if (flag == "--frames")
            frames = ParseFrames(argv[i + 1]);
        else {
            std::fprintf(stderr, "run_memory_bench: unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    const fs::path work =
        fs::temp_directory_path() / ("korvel_run_memory_" + std::to_string(getpid()));
    fs::create_directories(work / "data");
    bench::WriteLoopbackConfig(work);
    std::printf("scene %s\n%-9s %8s %10s %9s\n", scene.c_str(), "backend", "frames", "peak MiB",
                "seconds");
    const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    int status = 0;
    for (const char* backend : {"null", "headless", "window"}) {
        if (std::string(backend) == "window" && !display) {
            std::printf("%-9s skipped: no display\n", backend);
            continue;
        }
        double peak600 = 0, peakLast = 0;
        for (long long n : frames) {
            const RunSample s = RunKorvel(korvel, bench::RunArgs(scene, backend, n, work));
            if (!s.ok) {
                std::printf("%-9s %8lld   run failed\n", backend, n);
                status = 1;
                continue;
            }
            std::printf("%-9s %8lld %10.1f %9.2f\n", backend, n, s.peakMiB, s.seconds);
            std::fflush(stdout);
            if (n == 600) peak600 = s.peakMiB;
            peakLast = s.peakMiB;
        }
        if (peak600 > 0)
            std::printf("%-9s peak at %lld frames / peak at 600: %.3f (goal <= 1.10)\n", backend,
                        frames.back(), peakLast / peak600);
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}
