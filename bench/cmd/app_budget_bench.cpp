// The whole app's frame budget: the CPU time of our own code per frame on the shipped scene, the
// experience playing on a tracked label (the held synthetic bottle) at 720x1280. Our own code is
// the main thread's time less the GL driver and less the camera-and-tracker step, which a window
// run leaves to the tracker's worker. Two ways to leave the driver out, interleaved run by run
// (fresh processes):
//   headless  the GL run with libkorvel_gl_cpu_counter preloaded: the CPU time inside every GL
//             call is counted and taken off the frame;
//   null      the same run on the null render backend: no driver at all (and none of the GL
//             device's own work either, so it reads a little low).
// Goal: our own code under 2 ms per frame at p99. `--reference PATH` adds the same two runs of
// another korvel executable (e.g. a build from before a change, on this tree's content) to every
// round.
//
//   app_budget_bench [--frames N] [--rounds R] [--size WxH] [--camera SOURCE] [--scene FILE]
//                    [--korvel PATH] [--counter PATH] [--reference PATH]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/cmd/run_process.h"

namespace {

namespace fs = std::filesystem;
using bench::Median;
using bench::Min;

struct Row {
    bool found = false;
    double mean = 0, p50 = 0, p99 = 0, max = 0;
};

// The row whose first word is `name` in the profiler table whose title contains `title`.
Row FindRow(const std::string& output, const std::string& title, const std::string& name) {
    Row row;
    const auto at = output.find(title);
    if (at == std::string::npos) return row;
    std::istringstream in(output.substr(at));
    std::string line;
    std::getline(in, line);  // the title
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, second;
        words >> first;
        if (first != name) {
            if (first == "Frame") break;  // the next table
            continue;
        }
        if (name == "GL") words >> second;  // "GL driver"
        row.found = static_cast<bool>(words >> row.mean >> row.p50 >> row.p99 >> row.max);
        return row;
    }
    return row;
}

struct Case {
    std::string name;
    std::string korvel;
    std::string backend;
    std::vector<std::string> env;
    std::string ownTitle;
    std::vector<double> ownMean, ownP99, frameP99, driverMean, trackerMean;
    std::string lastOutput;
};

}  // namespace

int main(int argc, char** argv) {
    std::string korvel = KORVEL_BINARY_DIR "/cmd/korvel/korvel";
    std::string reference;
    std::string counter = KORVEL_GL_COUNTER;
    std::string scene = KORVEL_SOURCE_DIR "/content/scenes/korvel.json";
    std::string camera = "synthetic:bottle-hold/merlot-full+merlot";
    std::string size = "720x1280";
    long long frames = 900;
    int rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--scene")
            scene = value;
        else if (flag == "--korvel")
            korvel = value;
        else if (flag == "--reference")
            reference = value;
        else if (flag == "--counter")
            counter = value;
        else if (flag == "--camera")
            camera = value;
        else if (flag == "--size")
            size = value;
        else if (flag == "--frames")
            frames = std::atoll(value.c_str());
        else if (flag == "--rounds")
            rounds = std::atoi(value.c_str());
        else {
            std::fprintf(stderr, "app_budget_bench: unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    const fs::path work =
        fs::temp_directory_path() / ("korvel_app_budget_" + std::to_string(getpid()));
    bench::WriteLoopbackConfig(work);
    // Every executable reads this tree's content and what this build made of it.
    const std::vector<std::string> content = {"KORVEL_CONTENT_DIR=" KORVEL_SOURCE_DIR "/content",
                                              "KORVEL_GENERATED_DIR=" KORVEL_BINARY_DIR "/content"};
    std::vector<Case> cases;
    for (const std::string& binary : {korvel, reference}) {
        if (binary.empty()) continue;
        const std::string suffix = binary == korvel ? "" : " (ref)";
        cases.push_back({"headless" + suffix,
                         binary,
                         "headless",
                         {"LD_PRELOAD=" + counter},
                         "less the GL driver and the camera-and-tracker step",
                         {},
                         {},
                         {},
                         {},
                         {},
                         ""});
        cases.push_back({"null" + suffix,
                         binary,
                         "null",
                         {},
                         "less the camera-and-tracker step",
                         {},
                         {},
                         {},
                         {},
                         {},
                         ""});
    }
    int status = 0;
    for (int r = 0; r < rounds; ++r) {
        for (Case& c : cases) {
            // A fresh data folder past the age gate: the app opens on the scan.
            fs::remove_all(work / "data");
            fs::create_directories(work / "data");
            std::ofstream(work / "data" / "prefs.json") << R"({"ageCheck": "1"})";
            std::vector<std::string> args = bench::RunArgs(scene, c.backend, frames, work);
            args.insert(args.end(), {"--profile", "--camera", camera, "--size", size});
            std::string output;
            std::vector<std::string> env = content;
            env.insert(env.end(), c.env.begin(), c.env.end());
            const bench::RunSample s = bench::RunKorvel(c.korvel, args, output, env);
            const Row own = FindRow(output, c.ownTitle, "frame");
            const Row whole = FindRow(output, "CPU time per phase (ms)", "frame");
            const Row driver = FindRow(output, c.ownTitle, "GL");
            const Row tracker = FindRow(output, c.ownTitle, "camera+tracker");
            if (!s.ok || !own.found || !whole.found) {
                std::fprintf(
                    stderr, "app_budget_bench: %s run %d failed%s\n", c.name.c_str(), r,
                    s.ok ? " (no profile of our own code: is the counter preloaded?)" : "");
                status = 1;
                continue;
            }
            c.ownMean.push_back(own.mean);
            c.ownP99.push_back(own.p99);
            c.frameP99.push_back(whole.p99);
            c.driverMean.push_back(driver.mean);
            c.trackerMean.push_back(tracker.mean);
            std::printf(
                "round %d %-15s own mean %.3f p99 %.3f ms | main thread p99 %.3f | GL %.3f, "
                "camera+tracker %.3f ms a frame\n",
                r + 1, c.name.c_str(), own.mean, own.p99, whole.p99, driver.mean, tracker.mean);
            std::fflush(stdout);
            c.lastOutput = output;
        }
    }
    std::printf("\n%s, %lld frames at %s on %s, %d interleaved rounds (min / median, ms)\n",
                scene.c_str(), frames, size.c_str(), camera.c_str(), rounds);
    for (const Case& c : cases)
        std::printf(
            "%-15s own p99 %.3f / %.3f, own mean %.3f / %.3f, main thread p99 %.3f / %.3f\n",
            c.name.c_str(), Min(c.ownP99), Median(c.ownP99), Min(c.ownMean), Median(c.ownMean),
            Min(c.frameP99), Median(c.frameP99));
    std::printf("goal: own p99 under 2 ms\n\nThe profile of the last headless run:\n%s",
                cases[0].lastOutput.c_str());
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}
