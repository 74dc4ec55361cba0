#pragma once
// Runs the korvel executable as a child process for the end-to-end tests: to completion with a
// time-out, or in the background until it ends or is told to stop. Output (stdout and stderr
// together) goes to a file the test reads.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvel::e2e {

// Path of the korvel executable under test.
std::filesystem::path KorvelExecutable();

struct RunResult {
    int code = -1;       // exit code; -1 when it was killed or did not end in time
    std::string output;  // stdout and stderr
};

// Runs `korvel args...` and waits at most `timeout` for it to end (killed after that).
RunResult RunKorvel(const std::vector<std::string>& args,
                    std::chrono::milliseconds timeout = std::chrono::seconds(60));

// A korvel process in the background. The destructor kills it when it still runs.
class BackgroundKorvel {
  public:
    BackgroundKorvel(const std::vector<std::string>& args, std::filesystem::path outputFile);
    ~BackgroundKorvel();
    BackgroundKorvel(const BackgroundKorvel&) = delete;
    BackgroundKorvel& operator=(const BackgroundKorvel&) = delete;

    bool started() const { return pid_ > 0; }
    // True while the process has not ended.
    bool Running();
    // Asks it to stop (SIGTERM: the run ends after the current frame) and waits for the exit code;
    // -1 when it did not end within `timeout` (it is then killed).
    int Stop(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // What it has written so far.
    std::string Output() const;

  private:
    int Reap(std::chrono::milliseconds timeout);
    pid_t pid_ = -1;
    std::optional<int> code_;
    std::filesystem::path outputFile_;
};

// Polls `condition` every 20 ms until it holds or `timeout` passes; true when it held.
bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace korvel::e2e
