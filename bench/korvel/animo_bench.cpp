// Animo: 10,000 float tweens running at once on the runner, one World frame per iteration (each
// tween is one routine step and one setter call per frame). Beside it, in the same run, the same
// number of bare setter calls through the same callback type. Counters: nanoseconds per tween per
// frame, nanoseconds per bare setter call, and their ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "korvel/tween/animo.h"

namespace {

constexpr int kTweens = 10000;

void BM_AnimoTenThousandFloatTweens(benchmark::State& state) {
    engine::Log::SetLevel(engine::LogType::Error);
    engine::World world;
    std::vector<float> targets(kTweens, 0.0f);
    for (int i = 0; i < kTweens; ++i) {
        float* target = &targets[static_cast<size_t>(i)];
        // Long enough never to end while measured.
        korvel::Animo::Anim(
            0.0f, 1.0f, 1e9f, [target](float v) { *target = v; }, korvel::Curve::easeInEaseOut);
    }
    std::vector<korvel::Setter<float>> setters;
    setters.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        float* target = &targets[static_cast<size_t>(i)];
        setters.emplace_back([target](float v) { *target = v; });
    }

    using Clock = std::chrono::steady_clock;
    Clock::duration tweenTime{}, setterTime{};
    float value = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        world.Step();
        const auto t1 = Clock::now();
        value += 1e-6f;
        for (auto& setter : setters) setter(value);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        tweenTime += t1 - t0;
        setterTime += t2 - t1;
    }
    benchmark::DoNotOptimize(targets.data());
    const double frames = static_cast<double>(state.iterations());
    const double tweenNs =
        std::chrono::duration<double, std::nano>(tweenTime).count() / (frames * kTweens);
    const double setterNs =
        std::chrono::duration<double, std::nano>(setterTime).count() / (frames * kTweens);
    state.counters["tween_ns"] = tweenNs;
    state.counters["bare_setter_ns"] = setterNs;
    state.counters["ratio"] = setterNs > 0 ? tweenNs / setterNs : 0;
    state.counters["running"] = static_cast<double>(world.routines().runningCount());
}
BENCHMARK(BM_AnimoTenThousandFloatTweens)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
