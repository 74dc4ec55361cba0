/*
 * Collects CPU times per phase and per frame, along with timed zones, and reports them as a table
 * and as a JSON trace in the trace-event format. Start clears the samples and sets the flags; each
 * AddPhase adds to the current frame, EndFrame closes it, and Finish clears the flags and writes
 * the reports. Phase and frame samples belong to the main thread and take no lock, while zones
 * from any thread go into one event list under the mutex. Foreign time is held as pending until
 * the next AddPhase charges it to its phase.
 */
#include "engine/core/profiler.h"

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace engine::profile {
namespace {

constexpr int kMaxPhases = 16;

// Holds the name and category pointers without copying the text, so both must stay valid until
// Finish has written the trace. Times are in nanoseconds.
struct Event {
    const char* name;
    const char* category;
    std::uint64_t start;
    std::uint64_t end;
    int thread;
};

struct State {
    std::mutex mutex;  // guards events and threads (zones come from several threads)
    std::vector<Event> events;
    int threads = 0;
    int mainRow = 0;     // the row of the thread that started the profiler
    bool table = false;  // print the per-phase table at the end
    std::string traceFile;
    // Per-phase CPU times of every frame (main thread only: no lock needed).
    std::array<std::vector<std::uint32_t>, kMaxPhases> phaseCpu;
    std::array<const char*, kMaxPhases> phaseNames{};
    std::uint64_t frameCpu = 0;  // CPU time of the frame being collected
    std::vector<std::uint32_t> frames;
    // Foreign time (see AddForeign), per phase and per frame; printed when any was seen.
    using DriverClock = std::uint64_t (*)();
    DriverClock driverClock = nullptr;  // the preloaded GL counter's, when there is one
    std::uint64_t driverAt = 0;         // its reading at the end of the last phase
    bool foreignSeen = false;
    // Indexed by the Foreign value cast to int, as are frameForeign and framesForeign; PrintTables
    // names the rows in the same order.
    std::array<std::uint64_t, 2> pending{};  // foreign time of the phase being collected
    std::array<std::uint64_t, 2> frameForeign{};
    std::array<std::vector<std::uint32_t>, kMaxPhases> phaseOwn;
    std::vector<std::uint32_t> framesOwn;
    std::array<std::vector<std::uint32_t>, 2> framesForeign;
};

// Never destroyed: a zone may end on a background thread while the process exits.
State& S() {
    static State* state = new State;
    return *state;
}

// Time zero for WallNs, which keeps the trace's time stamps small.
const std::chrono::steady_clock::time_point kOrigin = std::chrono::steady_clock::now();

// Numbers threads from 1 in the order they first record something; 0 means no row yet. Start does
// not reset the count, so a thread keeps its row from one run to the next.
int ThreadRow() {
    thread_local int row = 0;
    if (row == 0) row = ++S().threads;  // called under the mutex
    return row;
}

// Samples are stored in 32 bits, enough for about 4.29 s. A plain cast would wrap and show 5 s as
// roughly 0.7 s; this holds it at the maximum.
std::uint32_t Clamp(std::uint64_t ns) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(ns, UINT32_MAX));
}

struct Summary {
    double mean = 0, p50 = 0, p99 = 0, max = 0;  // milliseconds
};

// Takes its own copy because it sorts. No samples give all zeros.
Summary Summarise(std::vector<std::uint32_t> ns) {
    Summary s;
    if (ns.empty()) return s;
    std::sort(ns.begin(), ns.end());
    double total = 0;
    for (std::uint32_t v : ns) total += v;
    const auto at = [&](double q) {
        // Picks the nearest sample without interpolating: with 200 samples, p99 is index
        // lround(0.99 * 199) = 197.
        const auto i =
            static_cast<std::size_t>(std::lround(q * static_cast<double>(ns.size() - 1)));
        return static_cast<double>(ns[std::min(i, ns.size() - 1)]) / 1e6;
    };
    s.mean = total / static_cast<double>(ns.size()) / 1e6;
    s.p50 = at(0.50);
    s.p99 = at(0.99);
    s.max = static_cast<double>(ns.back()) / 1e6;
    return s;
}

void PrintTable(std::ostream& out, const State& s,
                const std::array<std::vector<std::uint32_t>, kMaxPhases>& phases,
                const std::vector<std::uint32_t>& frames, const char* title) {
    const Summary frame = Summarise(frames);
    char line[160];
    out << "Frame profile: " << frames.size() << " frames, " << title << " (ms)\n";
    std::snprintf(line, sizeof line, "  %-15s %9s %9s %9s %9s %7s\n", "phase", "mean", "p50", "p99",
                  "max", "share");
    out << line;
    for (int i = 0; i < kMaxPhases; ++i) {
        // A phase without a name was not recorded since Start, so gaps in the numbering print
        // nothing.
        if (!s.phaseNames[i]) continue;
        const Summary p = Summarise(phases[i]);
        // The phase mean is taken over its own samples, not over all frames. A phase of 2 ms that
        // runs in every second frame shows 50% of a 4 ms frame mean, so the shares need not add up
        // to 100.
        const double share = frame.mean > 0 ? 100.0 * p.mean / frame.mean : 0.0;
        std::snprintf(line, sizeof line, "  %2d %-12s %9.4f %9.4f %9.4f %9.4f %6.1f%%\n", i,
                      s.phaseNames[i], p.mean, p.p50, p.p99, p.max, share);
        out << line;
    }
    std::snprintf(line, sizeof line, "  %-15s %9.4f %9.4f %9.4f %9.4f %6.1f%%\n", "frame",
                  frame.mean, frame.p50, frame.p99, frame.max, frame.mean > 0 ? 100.0 : 0.0);
    out << line;
}

// The whole table, then (when foreign time was charged) the same less that time, and the foreign
// time itself per frame.
void PrintTables(std::ostream& out, const State& s) {
    PrintTable(out, s, s.phaseCpu, s.frames, "CPU time per phase");
    if (!s.foreignSeen) return;
    PrintTable(out, s, s.phaseOwn, s.framesOwn,
               s.driverClock
                   ? "CPU time per phase less the GL driver and the camera-and-tracker step"
                   : "CPU time per phase less the camera-and-tracker step (the GL "
                     "driver's time is not known: no GL counter preloaded)");
    const char* names[] = {"GL driver", "camera+tracker"};
    char line[160];
    for (int k = 0; k < 2; ++k) {
        const Summary f = Summarise(s.framesForeign[k]);
        std::snprintf(line, sizeof line, "  %-15s %9.4f %9.4f %9.4f %9.4f   per frame\n", names[k],
                      f.mean, f.p50, f.p99, f.max);
        out << line;
    }
}

// Names and categories are the program's own literals; only quotes and backslashes need care.
void WriteJsonString(std::ostream& out, const char* text) {
    out << '"';
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') out << '\\';
        // Control characters are dropped, as JSON strings may not hold them raw. The cast matters
        // where char is signed: bytes from 0x80 up would compare as negative and vanish.
        if (static_cast<unsigned char>(*c) >= 0x20) out << *c;
    }
    out << '"';
}

// Called with the mutex held, since it reads the events and the thread count.
bool WriteTrace(const State& s, std::string& error) {
    std::error_code ec;  // a folder that cannot be made shows as a file that cannot be written
    const std::filesystem::path parent = std::filesystem::path(s.traceFile).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::ofstream out(s.traceFile, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "trace file '" + s.traceFile + "' cannot be written";
        return false;
    }
    out << "{\"displayTimeUnit\":\"ms\",\"traceEvents\":[\n";
    // The first entry has no comma before it; the later ones each begin with one, so the list
    // stays valid JSON even with no events.
    out << R"({"name":"process_name","ph":"M","pid":1,"tid":1,"args":{"name":"korvel"}})";
    for (int t = 1; t <= s.threads; ++t) {
        out << ",\n{\"name\":\"thread_name\",\"ph\":\"M\",\"pid\":1,\"tid\":" << t
            << ",\"args\":{\"name\":\"" << (t == s.mainRow ? "main" : "thread " + std::to_string(t))
            << "\"}}";
    }
    char number[64];
    for (const Event& e : s.events) {
        out << ",\n{\"name\":";
        WriteJsonString(out, e.name);
        out << ",\"cat\":";
        WriteJsonString(out, e.category);
        // The format counts in microseconds; three decimals keep the nanoseconds, so 1234567 ns is
        // written as 1234.567.
        std::snprintf(number, sizeof number, "%.3f", static_cast<double>(e.start) / 1e3);
        out << ",\"ph\":\"X\",\"ts\":" << number;
        std::snprintf(number, sizeof number, "%.3f", static_cast<double>(e.end - e.start) / 1e3);
        out << ",\"dur\":" << number << ",\"pid\":1,\"tid\":" << e.thread << "}";
    }
    out << "\n]}\n";
    // Buffered data may fail only when it reaches the disk, so the flush has to come before the
    // check.
    out.flush();
    if (!out) {
        error = "trace file '" + s.traceFile + "' could not be written completely";
        return false;
    }
    return true;
}

}  // namespace

std::uint64_t WallNs() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now() - kOrigin)
                                          .count());
}

// Counts only the calling thread's CPU time, so two readings can be subtracted only when both were
// taken on the same thread.
std::uint64_t ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000ull +
           static_cast<std::uint64_t>(t.tv_nsec);
}

void Start(bool phases, const std::string& traceFile) {
    State& s = S();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.events.clear();
        s.traceFile = traceFile;
        s.mainRow = ThreadRow();
    }
    // Kept apart from gPhases, which is also on when only a trace was asked for; Finish needs to
    // tell the two cases apart.
    s.table = phases;
    for (auto& v : s.phaseCpu) v.clear();
    s.phaseNames.fill(nullptr);
    s.frames.clear();
    s.frameCpu = 0;
    for (auto& v : s.phaseOwn) v.clear();
    s.framesOwn.clear();
    for (auto& v : s.framesForeign) v.clear();
    s.pending = {};
    s.frameForeign = {};
    s.foreignSeen = false;
    // Present only when the counting library is preloaded (never linked into the program).
    s.driverClock = reinterpret_cast<State::DriverClock>(dlsym(RTLD_DEFAULT, "korvel_gl_cpu_ns"));
    // Sets the starting point, so that the first phase is not charged with driver time spent
    // before Start.
    s.driverAt = s.driverClock ? s.driverClock() : 0;
    // The trace's phase rows come from the same per-phase samples.
    detail::gPhases.store(phases || !traceFile.empty(), std::memory_order_relaxed);
    detail::gTrace.store(!traceFile.empty(), std::memory_order_relaxed);
}

void AddPhase(int index, const char* name, std::uint64_t wallStart, std::uint64_t wallEnd,
              std::uint64_t cpuNs) {
    State& s = S();
    // A phase outside 0 to 15 is dropped whole: its time is missing from the frame total as well.
    if (index < 0 || index >= kMaxPhases) return;
    s.phaseNames[index] = name;
    s.phaseCpu[index].push_back(Clamp(cpuNs));
    s.frameCpu += cpuNs;
    if (s.driverClock) {
        const std::uint64_t now = s.driverClock();
        // The driver's counter is a running total, so the phase is charged with the growth since
        // the previous phase ended: a reading of 700 after 500 adds 200.
        AddForeign(Foreign::Driver, now - s.driverAt);
        s.driverAt = now;
    }
    // Capped at the phase's own time because the subtraction below is unsigned: with 100 ns
    // measured and 70 + 50 pending, 100 is taken off and 0 remains.
    const std::uint64_t foreign = std::min(cpuNs, s.pending[0] + s.pending[1]);
    s.phaseOwn[index].push_back(Clamp(cpuNs - foreign));
    // The frame totals take the uncapped amounts, so EndFrame applies a cap of its own.
    for (int k = 0; k < 2; ++k) s.frameForeign[k] += s.pending[k];
    s.pending = {};
    if (TraceOn()) AddZone(name, "phase", wallStart, wallEnd);
}

// Must be called before the AddPhase of the phase it belongs to, since that call uses up the
// pending time. Takes no lock.
void AddForeign(Foreign kind, std::uint64_t cpuNs) {
    State& s = S();
    s.pending[static_cast<int>(kind)] += cpuNs;
    s.foreignSeen = true;
}

// A frame's CPU time is the sum of its phases, so work done outside any phase is not in it. The
// wall times serve only the trace.
void EndFrame(std::uint64_t wallStart, std::uint64_t wallEnd) {
    State& s = S();
    s.frames.push_back(Clamp(s.frameCpu));
    const std::uint64_t foreign = s.frameForeign[0] + s.frameForeign[1];
    s.framesOwn.push_back(Clamp(s.frameCpu - std::min(s.frameCpu, foreign)));
    for (int k = 0; k < 2; ++k) s.framesForeign[k].push_back(Clamp(s.frameForeign[k]));
    s.frameForeign = {};
    s.frameCpu = 0;
    if (TraceOn()) AddZone("frame", "frame", wallStart, wallEnd);
}

void AddZone(const char* name, const char* category, std::uint64_t wallStart,
             std::uint64_t wallEnd) {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    // An end before its start is raised to the start, as WriteTrace subtracts the two unsigned
    // values. ThreadRow relies on the lock held here.
    s.events.push_back({name, category, wallStart, std::max(wallStart, wallEnd), ThreadRow()});
}

long long Frames() {
    return static_cast<long long>(S().frames.size());
}

bool Finish(std::ostream& out, std::string& error) {
    State& s = S();
    // Both flags are read before they are cleared below.
    const bool table = PhasesOn() && s.table;
    const bool trace = TraceOn();
    detail::gPhases.store(false, std::memory_order_relaxed);
    detail::gTrace.store(false, std::memory_order_relaxed);
    // The table comes first, so it is printed even when the trace cannot be written and false is
    // returned.
    if (table) PrintTables(out, s);
    // Zones may still be ending on background threads, so the events are locked while they are
    // written.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (trace && !WriteTrace(s, error)) return false;
    return true;
}

}  // namespace engine::profile
