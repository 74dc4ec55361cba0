// The frame profiler's cost on a whole run: `korvel run` headless without a flag, with
// --profile and with --trace, interleaved run by run (fresh processes), compared by the CPU time
// of the process (user + system). Goal: --profile within 2 % of the plain run.
//
//   run_profile_bench [--scene FILE] [--frames N] [--rounds R] [--korvel PATH]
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
    std::string scene = KORVEL_BENCH_SCENE;
    long long frames = 600;
    int rounds = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--scene")
            scene = argv[i + 1];
        else if (flag == "--korvel")
            korvel = argv[i + 1];
        else if (flag == "--frames")
            frames = std::atoll(argv[i + 1]);
        else if (flag == "--rounds")
            rounds = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "run_profile_bench: unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    const fs::path work =
        fs::temp_directory_path() / ("korvel_run_profile_" + std::to_string(getpid()));
    bench::WriteLoopbackConfig(work);
    const std::string trace = (work / "trace.json").string();
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        std::vector<double> cpu;
    };
    std::vector<Case> cases = {
        {"plain", {}, {}}, {"--profile", {"--profile"}, {}}, {"--trace", {"--trace", trace}, {}}};
    int status = 0;
    for (int r = 0; r < rounds + 1; ++r) {  // the first round warms the caches and is dropped
        for (Case& c : cases) {
            std::vector<std::string> args = bench::RunArgs(scene, "headless", frames, work);
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            const bench::RunSample s = bench::RunKorvel(korvel, args);
            if (!s.ok) {
                std::fprintf(stderr, "run_profile_bench: %s run failed\n", c.name);
                status = 1;
            } else if (r > 0) {
                c.cpu.push_back(s.cpuSeconds);
            }
        }
    }
    std::printf("scene %s, %lld frames headless, %d interleaved rounds\n%-10s %9s %9s %9s\n",
                scene.c_str(), frames, rounds, "case", "cpu min", "cpu med", "vs plain");
    const double plain = Median(cases[0].cpu);
    for (const Case& c : cases) {
        std::printf("%-10s %8.3fs %8.3fs %+8.2f%%\n", c.name, Min(c.cpu), Median(c.cpu),
                    plain > 0 ? 100.0 * (Median(c.cpu) / plain - 1.0) : 0.0);
    }
    std::printf("goal: --profile within +2 %% of plain\n");
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}
