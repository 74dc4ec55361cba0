#pragma once
// The frame profiler: the CPU time of each frame phase over a run (`korvel run --profile`) and a
// trace of frames, phases and named zones in the Chrome trace event format (`--trace FILE`).
// Off unless a run starts it: every probe is then one relaxed load of a flag and a branch.
// Zones may be recorded from any thread (the tracker's worker, the video decoder).
#include <atomic>
#include <cstdint>
#include <ostream>
#include <string>

namespace engine::profile {

namespace detail {
inline std::atomic<bool> gPhases{false};
inline std::atomic<bool> gTrace{false};
}  // namespace detail

// True while the per-phase table is collected.
inline bool PhasesOn() {
    return detail::gPhases.load(std::memory_order_relaxed);
}
// True while trace events are collected.
inline bool TraceOn() {
    return detail::gTrace.load(std::memory_order_relaxed);
}

// Nanoseconds of a steady clock (wall time) since the profiler's origin, and the calling
// thread's CPU time.
std::uint64_t WallNs();
std::uint64_t ThreadCpuNs();

// Starts collecting: the per-phase table when `phases`, trace events when `traceFile` is not
// empty. Forgets anything collected before.
void Start(bool phases, const std::string& traceFile);

// One phase of the current frame, from the frame loop: its name (a string that lives for the
// program), its wall-clock span and the CPU time it took.
void AddPhase(int index, const char* name, std::uint64_t wallStart, std::uint64_t wallEnd,
              std::uint64_t cpuNs);
// Closes the current frame (its span from the start of its first phase).
void EndFrame(std::uint64_t wallStart, std::uint64_t wallEnd);

// Main-thread CPU time that is not the app's own, so that the table can show our code alone:
// the synchronous camera-and-tracker step of a headless run (which a window run leaves to the
// tracker's worker), and the GL driver, whose time inside GL calls a counting library preloaded
// into the process reports (bench/cmd/gl_cpu_counter: it defines korvel_gl_cpu_ns()).
enum class Foreign { Driver, Tracker };
// Charges `cpuNs` of the current phase to `kind` (main thread).
void AddForeign(Foreign kind, std::uint64_t cpuNs);

// A span on the calling thread's row of the trace. `name` and `category` must live for the
// program (string literals).
void AddZone(const char* name, const char* category, std::uint64_t wallStart,
             std::uint64_t wallEnd);

// Frames collected so far.
long long Frames();

// Stops collecting; prints the per-phase table to `out` (when phases were on) and writes the
// trace file (when one was asked for). False with `error` set when the file cannot be written.
bool Finish(std::ostream& out, std::string& error);

// Records the enclosing scope as a zone when tracing.
class Zone {
  public:
    Zone(const char* name, const char* category)
        : name_(name), category_(category), start_(TraceOn() ? WallNs() + 1 : 0) {}
    ~Zone() {
        if (start_) AddZone(name_, category_, start_ - 1, WallNs());
    }
    Zone(const Zone&) = delete;
    Zone& operator=(const Zone&) = delete;

  private:
    const char* name_;
    const char* category_;
    std::uint64_t start_;  // 0: not tracing (stored +1 so that a start at 0 still counts)
};

}  // namespace engine::profile
