// Per-frame cost of behaviours beside a plain loop of virtual calls over the same objects, at
// 1,000 to 100,000 behaviours (the table at the end gives the ratio at each size and the cost per
// behaviour against the cost at 1,000), and the cost of starting, finishing and resuming frame
// routines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "engine/core/profiler.h"
#include "engine/core/type_builder.h"
#include "engine/scene/scene.h"

// Outside an anonymous namespace on purpose: the compiler must not be able to prove that no type
// derives from Counter, or the reference loop's virtual call is resolved at compile time and
// inlined, and the reference is then no virtual call at all.
namespace scene_bench {

using namespace engine;

class Counter : public Behaviour {
    KORVEL_TYPE(Counter, Behaviour);

  public:
    int count = 0;
    // The reference loop's entry: a virtual call of Update, as the frame makes it.
    void Tick();

  protected:
    void Update() override;
};

}  // namespace scene_bench

namespace {

using namespace engine;
using scene_bench::Counter;

constexpr int kSizes[] = {1000, 10000, 30000, 100000};

void PerBehaviour(benchmark::State& state, int behaviours) {
    state.SetItemsProcessed(state.iterations() * behaviours);
    state.counters["ns_per_behaviour"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * behaviours,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One World frame with N active behaviours that have Update.
void BM_Frame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World world;
    for (int i = 0; i < n; ++i) world.CreateObject("o")->AddComponent<Counter>();
    world.Step();
    for (auto _ : state) world.Step();
    PerBehaviour(state, n);
}

// The reference: a plain loop of virtual calls over the same behaviours.
void BM_PlainVirtualLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World world;
    std::vector<Counter*> list;
    for (int i = 0; i < n; ++i) list.push_back(world.CreateObject("o")->AddComponent<Counter>());
    for (auto _ : state)
        for (Counter* c : list) c->Tick();
    PerBehaviour(state, n);
}

// The same frame at 10,000 with the frame profiler collecting its per-phase table
// (`korvel run --profile`).
void BM_FrameProfiled(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    World world;
    for (int i = 0; i < n; ++i) world.CreateObject("o")->AddComponent<Counter>();
    world.Step();
    profile::Start(true, "");
    for (auto _ : state) world.Step();
    std::ostringstream table;
    std::string error;
    profile::Finish(table, error);
    PerBehaviour(state, n);
}

// Each size's frame beside its reference, in turn, so that both see the same machine state.
void RegisterFrameBenchmarks() {
    for (int n : kSizes) {
        benchmark::RegisterBenchmark("BM_Frame", BM_Frame)->Arg(n)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_PlainVirtualLoop", BM_PlainVirtualLoop)
            ->Arg(n)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("BM_FrameProfiled", BM_FrameProfiled)
        ->Arg(10000)
        ->Unit(benchmark::kMicrosecond);
}

// Prints the runs as usual and keeps each one's cost per behaviour for the table at the end.
class FrameTable : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration && r.aggregate_name != "median") continue;
            auto it = r.counters.find("ns_per_behaviour");
            if (it != r.counters.end()) cost_[r.run_name.str()] = it->second.value * 1e9;
        }
    }
    void Print() const {
        double first = 0;
        std::printf("\n%10s %14s %14s %8s %16s\n", "behaviours", "frame ns/each", "plain ns/each",
                    "ratio", "ns/each vs 1,000");
        for (int n : kSizes) {
            const double frame = Cost("BM_Frame/" + std::to_string(n));
            const double plain = Cost("BM_PlainVirtualLoop/" + std::to_string(n));
            if (frame <= 0 || plain <= 0) continue;
            if (first == 0) first = frame;
            std::printf("%10d %14.3f %14.3f %7.2fx %15.2fx\n", n, frame, plain, frame / plain,
                        frame / first);
        }
    }

  private:
    double Cost(const std::string& name) const {
        auto it = cost_.find(name);
        return it == cost_.end() ? 0 : it->second;
    }
    std::map<std::string, double> cost_;
};

Routine Finishes() {
    co_return;
}

Routine WaitsOnce() {
    co_await NextFrame{};
}

Routine Loops(int* resumes) {
    while (true) {
        co_await NextFrame{};
        ++*resumes;
    }
}

class Host : public Behaviour {
    KORVEL_TYPE(Host, Behaviour);
};

// StartRoutine of a routine that ends in its first step: start and finish.
void BM_RoutineStartAndFinish(benchmark::State& state) {
    World world;
    Host* host = world.CreateObject("h")->AddComponent<Host>();
    for (auto _ : state) benchmark::DoNotOptimize(host->StartRoutine(Finishes()));
}
BENCHMARK(BM_RoutineStartAndFinish);

// StartRoutine of a routine that suspends (it stays in the table until stopped).
void BM_RoutineStartSuspended(benchmark::State& state) {
    World world;
    Host* host = world.CreateObject("h")->AddComponent<Host>();
    std::vector<RoutineHandle> handles;
    handles.reserve(1 << 20);
    for (auto _ : state) {
        handles.push_back(host->StartRoutine(WaitsOnce()));
        if (handles.size() == handles.capacity()) {
            state.PauseTiming();
            host->StopAllRoutines();
            handles.clear();
            state.ResumeTiming();
        }
    }
    host->StopAllRoutines();
}
BENCHMARK(BM_RoutineStartSuspended);

// One resume: 1,000 routines waiting for the next frame, one frame each iteration (per resume).
void BM_RoutineResume(benchmark::State& state) {
    World world;
    Host* host = world.CreateObject("h")->AddComponent<Host>();
    int resumes = 0;
    constexpr int kRoutines = 1000;
    for (int i = 0; i < kRoutines; ++i) host->StartRoutine(Loops(&resumes));
    world.Step();
    for (auto _ : state) world.Step();
    state.SetItemsProcessed(state.iterations() * kRoutines);
    state.counters["ns_per_resume"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kRoutines,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResume)->Unit(benchmark::kMicrosecond);

// An empty frame, for the fixed cost the resume figure includes.
void BM_EmptyFrame(benchmark::State& state) {
    World world;
    for (auto _ : state) world.Step();
}
BENCHMARK(BM_EmptyFrame);

}  // namespace

KORVEL_REGISTER(Host) {}

namespace scene_bench {

void Counter::Tick() {
    Update();
}

void Counter::Update() {
    benchmark::DoNotOptimize(++count);
}

KORVEL_REGISTER(Counter) {}

}  // namespace scene_bench

int main(int argc, char** argv) {
    RegisterFrameBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FrameTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    table.Print();
    benchmark::Shutdown();
    return 0;
}
