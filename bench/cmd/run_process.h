#pragma once
// Runs the korvel executable as a fresh child process and reads the kernel's accounting of it.
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct RunSample {
    bool ok = false;        // exited with 0
    double peakMiB = 0;     // ru_maxrss
    double seconds = 0;     // wall time
    double cpuSeconds = 0;  // user + system
    // From the start to the moment the run's first frame was finished (korvel run only, through
    // $KORVEL_FIRST_FRAME_AT); 0 when the program wrote no such time.
    double firstFrameSeconds = 0;
};

// Runs `korvel` with `args` (its output thrown away) and waits for it.
RunSample RunKorvel(const std::string& korvel, const std::vector<std::string>& args);
// The same with its standard output kept in `output` (errors thrown away) and `env` added to
// the environment ("NAME=VALUE" each).
RunSample RunKorvel(const std::string& korvel, const std::vector<std::string>& args,
                    std::string& output, const std::vector<std::string>& env);

// The same, also timing the run's first frame (RunSample::firstFrameSeconds).
RunSample RunKorvelToFirstFrame(const std::string& korvel, const std::vector<std::string>& args);

// The arguments of `korvel run` of `scene` on `backend` for `frames` frames, with its data
// folder and deployment settings under `work` (see WriteLoopbackConfig).
std::vector<std::string> RunArgs(const std::string& scene, const std::string& backend,
                                 long long frames, const std::filesystem::path& work);

// Writes `work`/deployment.json: every outside address on a closed loopback port, so that a
// benchmark run sends nothing off this machine; creates `work`/data.
void WriteLoopbackConfig(const std::filesystem::path& work);

// Median and minimum of a set of figures (0 for none).
double Median(std::vector<double> v);
double Min(const std::vector<double>& v);

}  // namespace bench
