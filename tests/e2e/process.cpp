/*
 * Starts korvel with posix_spawn, its output going to a file, and collects its exit code by
 * polling waitpid. A blocking run spawns, waits, reads the file and deletes it; a background run
 * keeps the pid and stores the exit code once the child is reaped. That stored code is the shared
 * state: after it is set, the pid is neither signalled nor waited for again, since the system may
 * give it to another process. Deadlines use the steady clock and are stretched under an emulator.
 */
#include "tests/e2e/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>

extern char** environ;

namespace korvel::e2e {
namespace {

namespace fs = std::filesystem;

// Starts korvel with stdout and stderr appended to `output`; -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& output) {
    std::vector<std::string> argv;
    const std::string emulator = KORVEL_EXE_EMULATOR;
    // Splits the emulator command at '|' and drops empty parts: "emu|-L||/lib" gives "emu", "-L"
    // and "/lib". An empty string adds nothing, so korvel itself becomes argv[0].
    for (std::size_t at = 0; at < emulator.size();) {
        const std::size_t end = std::min(emulator.find('|', at), emulator.size());
        if (end > at) argv.push_back(emulator.substr(at, end - at));
        at = end + 1;
    }
    argv.push_back(KorvelExecutable().string());
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    // These pointers reach into the strings of argv, so they are taken only after its last
    // insertion; a later reallocation could leave them dangling.
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open of stdout: stderr becomes a duplicate of it, and both share one file
    // offset, so neither overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Time limits stretched for a cross build, whose korvel runs under an emulator many times slower.
std::chrono::milliseconds Allowing(std::chrono::milliseconds timeout) {
    constexpr int kEmulatorSlowdown = 5;
    return std::string_view(KORVEL_EXE_EMULATOR).empty() ? timeout : timeout * kEmulatorSlowdown;
}

// Waits for `pid` to end within `timeout`; kills it after that. Exit code, or -1.
int WaitOrKill(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + Allowing(timeout);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            // Blocks until the killed child is reaped, so no zombie stays behind.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The process id keeps parallel test processes apart, the counter successive runs within one.
fs::path ScratchOutput() {
    static int counter = 0;
    return fs::temp_directory_path() /
           ("korvel-e2e-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".out");
}

}  // namespace

fs::path KorvelExecutable() {
    return KORVEL_EXE;
}

RunResult RunKorvel(const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
    const fs::path output = ScratchOutput();
    RunResult result;
    const pid_t pid = Spawn(args, output);
    // When the spawn failed, the code keeps its default of -1.
    if (pid > 0) result.code = WaitOrKill(pid, timeout);
    result.output = ReadFile(output);
    std::error_code ec;
    fs::remove(output, ec);
    return result;
}

// pid_ is declared before outputFile_, so Spawn reads the path before it is moved from.
BackgroundKorvel::BackgroundKorvel(const std::vector<std::string>& args, fs::path outputFile)
    : pid_(Spawn(args, outputFile)), outputFile_(std::move(outputFile)) {}

BackgroundKorvel::~BackgroundKorvel() {
    if (pid_ > 0 && !code_) {
        kill(pid_, SIGKILL);
        Reap(std::chrono::seconds(10));
    }
}

bool BackgroundKorvel::Running() {
    if (pid_ <= 0 || code_) return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0) return true;
    // The child is reaped here, so its code must be kept: a second waitpid on it would fail. Death
    // by a signal is stored as -1.
    code_ = done == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

int BackgroundKorvel::Stop(std::chrono::milliseconds timeout) {
    // Running() reaps a child that has already ended, so SIGTERM goes only to one not yet reaped.
    if (Running()) kill(pid_, SIGTERM);
    return Reap(timeout);
}

int BackgroundKorvel::Reap(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    if (!code_) code_ = WaitOrKill(pid_, timeout);
    return *code_;
}

std::string BackgroundKorvel::Output() const {
    return ReadFile(outputFile_);
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + Allowing(timeout);
    for (;;) {
        // Tested before the deadline, so the condition is tried at least once even with a zero
        // timeout.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace korvel::e2e
