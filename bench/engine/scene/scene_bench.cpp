// Per-frame cost of behaviours beside a plain loop of virtual calls over the same objects, and the
// cost of starting, finishing and resuming frame routines.
#include <benchmark/benchmark.h>

#include <sstream>

#include "engine/core/profiler.h"
#include "engine/core/type_builder.h"
#include "engine/scene/scene.h"

namespace {

using namespace engine;

class Counter : public Behaviour {
    KORVEL_TYPE(Counter, Behaviour);
    int count = 0;
    // Public so the reference loop can call it directly.
    void Tick() { Update(); }

  protected:
    void Update() override { benchmark::DoNotOptimize(++count); }
};

constexpr int kBehaviours = 10000;

// One World frame with 10,000 active behaviours with Update, reported per behaviour.
void BM_FrameOf10000Behaviours(benchmark::State& state) {
    World world;
    for (int i = 0; i < kBehaviours; ++i) world.CreateObject("o")->AddComponent<Counter>();
    world.Step();
    for (auto _ : state) world.Step();
    state.SetItemsProcessed(state.iterations() * kBehaviours);
    state.counters["ns_per_behaviour"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBehaviours,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOf10000Behaviours)->Unit(benchmark::kMicrosecond);

// The same frame with the frame profiler collecting its per-phase table (`korvel run --profile`).
void BM_FrameOf10000BehavioursProfiled(benchmark::State& state) {
    World world;
    for (int i = 0; i < kBehaviours; ++i) world.CreateObject("o")->AddComponent<Counter>();
    world.Step();
    profile::Start(true, "");
    for (auto _ : state) world.Step();
    std::ostringstream table;
    std::string error;
    profile::Finish(table, error);
    state.SetItemsProcessed(state.iterations() * kBehaviours);
    state.counters["ns_per_behaviour"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBehaviours,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameOf10000BehavioursProfiled)->Unit(benchmark::kMicrosecond);

// The reference: a plain loop of virtual calls over the same behaviours.
void BM_PlainVirtualLoop(benchmark::State& state) {
    World world;
    std::vector<Counter*> list;
    for (int i = 0; i < kBehaviours; ++i)
        list.push_back(world.CreateObject("o")->AddComponent<Counter>());
    for (auto _ : state)
        for (Counter* c : list) c->Tick();
    state.SetItemsProcessed(state.iterations() * kBehaviours);
    state.counters["ns_per_behaviour"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBehaviours,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainVirtualLoop)->Unit(benchmark::kMicrosecond);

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

KORVEL_REGISTER(Counter) {}
KORVEL_REGISTER(Host) {}

BENCHMARK_MAIN();
