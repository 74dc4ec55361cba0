/*
 * Starts a program with posix_spawn, waits for it and turns its exit status and resource usage
 * into a RunSample. The public runners share one internal Run and differ in where standard output
 * goes and what is added to the environment; two of them pass data back through a temporary file
 * that they remove after reading. Callers set up a work folder with WriteLoopbackConfig before
 * using the arguments from RunArgs, which point into it. The small statistics helpers then
 * condense the figures of repeated runs.
 */
#include "bench/cmd/run_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace bench {

namespace {

// An empty outputFile discards the output. On a failed spawn or wait the sample keeps its
// defaults, with ok false and every figure 0.
RunSample Run(const std::string& korvel, const std::vector<std::string>& args,
              const std::string& outputFile, const std::vector<std::string>& env,
              std::chrono::steady_clock::time_point* started = nullptr) {
    std::vector<std::string> all = {korvel};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer to the strings in `all`, so that vector must not change until the spawn
    // is done. The null entry added next ends the list.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const char* out = outputFile.empty() ? "/dev/null" : outputFile.c_str();
    posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The additions go ahead of the inherited variables because getenv normally returns the first
    // match, so a caller's value wins over one already set.
    std::vector<std::string> environment(env);
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    RunSample s;
    // The child stamps its first frame on this same clock.
    const auto start = std::chrono::steady_clock::now();
    if (started) *started = start;
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, korvel.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return s;
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, whereas getrusage with RUSAGE_CHILDREN would give
    // a peak over all children waited for so far.
    if (wait4(pid, &status, 0, &usage) != pid) return s;
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The exit code has meaning only after a normal exit, hence the order. A run that fails still
    // gets its time and memory filled in.
    s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // Linux gives ru_maxrss in KiB: 51200 becomes 50.0 MiB.
    s.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    const auto secs = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    s.cpuSeconds = secs(usage.ru_utime) + secs(usage.ru_stime);
    return s;
}

}  // namespace

RunSample RunKorvel(const std::string& korvel, const std::vector<std::string>& args) {
    return Run(korvel, args, "", {});
}

RunSample RunKorvelToFirstFrame(const std::string& korvel, const std::vector<std::string>& args) {
    char path[] = "/tmp/korvel_first_frame_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    close(fd);
    std::chrono::steady_clock::time_point start;
    RunSample s = Run(korvel, args, "", {std::string("KORVEL_FIRST_FRAME_AT=") + path}, &start);
    long long stamp = 0;
    std::ifstream in(path);
    // An empty file fails the extraction and leaves firstFrameSeconds at 0. The stamp is in
    // nanoseconds: a start at 5000000000 and a stamp of 5250000000 give 0.25 s.
    if (s.ok && in >> stamp && stamp > 0) {
        const long long from =
            std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
        s.firstFrameSeconds = static_cast<double>(stamp - from) / 1e9;
    }
    std::remove(path);
    return s;
}

// `output` is replaced even when the run fails, but stays untouched if no temporary file could be
// made.
RunSample RunKorvel(const std::string& korvel, const std::vector<std::string>& args,
                    std::string& output, const std::vector<std::string>& env) {
    char path[] = "/tmp/korvel_run_output_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    close(fd);
    const RunSample s = Run(korvel, args, path, env);
    std::ifstream in(path);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(path);
    return s;
}

// The two paths under `work` must match those WriteLoopbackConfig creates.
std::vector<std::string> RunArgs(const std::string& scene, const std::string& backend,
                                 long long frames, const std::filesystem::path& work) {
    return {"run",
            "--scene",
            scene,
            "--backend",
            backend,
            "--frames",
            std::to_string(frames),
            "--data-dir",
            (work / "data").string(),
            "--config",
            (work / "deployment.json").string(),
            "--log-level",
            "error"};
}

// May be repeated on the same folder: existing directories are accepted and the file is
// overwritten. The stream closes on return, before a caller can start a run that reads it.
void WriteLoopbackConfig(const std::filesystem::path& work) {
    std::filesystem::create_directories(work / "data");
    std::ofstream config(work / "deployment.json");
    // The links are only opened by a tap; the services are what a run may call on its own.
    config
        << R"({"links": {"brandSite": "https://127.0.0.1:9/brand", "brandSiteHost": "127.0.0.1",)"
        << R"( "retailerLocator": "https://127.0.0.1:9/find", "retailerLocatorHost": "127.0.0.1",)"
        << R"( "couponSite": "https://127.0.0.1:9/coupon", "couponDomain": "127.0.0.1",)"
        << R"( "contactSite": "https://127.0.0.1:9/contact", "socialNetworkName": "Social",)"
        << R"( "socialNetworkPage": "https://127.0.0.1:9/social",)"
        << R"( "instagramPage": "https://127.0.0.1:9/photos"},)"
        << R"( "services": {"ipEcho": "https://127.0.0.1:9/ip", "geoIp": "https://127.0.0.1:9/geo",)"
        << R"( "formCollection": "https://127.0.0.1:9/form", "analyticsEndpoint": "",)"
        << R"( "analyticsToken": ""}, "push": {"port": 0}})";
}

// Takes a copy because sorting reorders it. {4, 1, 3} gives 3 and {4, 1, 3, 2} gives 2.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0.0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

double Min(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

}  // namespace bench
