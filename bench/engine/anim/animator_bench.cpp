// Advancing 1,000 animators with 10 curves each for one frame, beside evaluating the same
// 10,000 curves directly: the difference is the state machine, binding and property writes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>

#include "engine/anim/animation_assets.h"
#include "engine/anim/animator.h"
#include "engine/scene/world.h"

namespace {

constexpr int kAnimators = 1000;

// Ten curves: nine drive the animated object's own Transform and the last one the Transform of its
// child named "Child". Both benchmarks count items with a literal 10, so adding or removing a
// curve here means changing that factor in both.
const char* kClip = R"({"length": 2, "curves": [
  {"component": "Transform", "property": "localPosition.x", "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1, "mode": "smooth"}, {"time": 2, "value": 0}]},
  {"component": "Transform", "property": "localPosition.y", "keys": [{"time": 0, "value": 0}, {"time": 2, "value": 1}]},
  {"component": "Transform", "property": "localPosition.z", "keys": [{"time": 0, "value": 0, "mode": "smooth"}, {"time": 2, "value": 3}]},
  {"component": "Transform", "property": "localScale.x", "keys": [{"time": 0, "value": 1}, {"time": 1, "value": 2}, {"time": 2, "value": 1}]},
  {"component": "Transform", "property": "localScale.y", "keys": [{"time": 0, "value": 1}, {"time": 2, "value": 2}]},
  {"component": "Transform", "property": "localScale.z", "keys": [{"time": 0, "value": 1, "mode": "constant"}, {"time": 1, "value": 2}]},
  {"component": "Transform", "property": "localEulerAngles.x", "keys": [{"time": 0, "value": 0}, {"time": 2, "value": 90}]},
  {"component": "Transform", "property": "localEulerAngles.y", "keys": [{"time": 0, "value": 0, "mode": "smooth"}, {"time": 2, "value": 180}]},
  {"component": "Transform", "property": "localEulerAngles.z", "keys": [{"time": 0, "value": 0}, {"time": 2, "value": 45}]},
  {"path": "Child", "component": "Transform", "property": "localPosition.x", "keys": [{"time": 0, "value": 0}, {"time": 2, "value": 1}]}
]})";

// One layer with a single looping state, so the animators keep writing curves however many frames
// the benchmark runs past the clip's 2 seconds.
const char* kController =
    R"({"layers": [{"states": [{"name": "Spin", "clip": "b/clip", "loop": true}]}]})";

struct Fixture {
    Fixture() {
        // Serves both assets from the strings above, so no files are read. It is installed before
        // the first controller path is set, so the paths can be resolved whenever they are loaded.
        engine::AnimationAssets::SetReader([](std::string_view path) -> std::optional<std::string> {
            if (path == "b/clip") return std::string(kClip);
            if (path == "b/controller") return std::string(kController);
            return std::nullopt;
        });
        for (int i = 0; i < kAnimators; ++i) {
            auto* o = world.CreateObject("A" + std::to_string(i));
            // The name must match the "path" of the clip's tenth curve, or that curve has no
            // object to drive.
            world.CreateObject("Child", &o->transform());
            o->AddComponent<engine::Animator>()->SetControllerPath("b/controller");
        }
        clip = engine::AnimationAssets::Clip("b/clip", nullptr);
    }
    engine::World world;
    std::shared_ptr<const engine::AnimationClip> clip;
};

void BM_AdvanceAnimators(benchmark::State& state) {
    Fixture f;
    engine::Animator::AdvanceAll(f.world, 0.0f);  // bind once, as the first frame does
    for (auto _ : state) engine::Animator::AdvanceAll(f.world, 1.0f / 60.0f);
    // An item is one curve: 1,000 animators x 10 curves = 10,000 per iteration, the same count as
    // in the direct benchmark, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kAnimators * 10);
}
BENCHMARK(BM_AdvanceAnimators)->Unit(benchmark::kMicrosecond);

void BM_EvaluateCurvesDirectly(benchmark::State& state) {
    Fixture f;
    float t = 0.0f;
    for (auto _ : state) {
        // Wraps at the clip's length, keeping t in [0, 2): a step from 1.99 gives about 2.007 and
        // wraps to about 0.007.
        t = std::fmod(t + 1.0f / 60.0f, 2.0f);
        float sum = 0.0f;
        // Evaluates the one shared clip 1,000 times at the same t. The results are summed and the
        // sum handed to DoNotOptimize, since the compiler could otherwise drop the evaluations.
        for (int i = 0; i < kAnimators; ++i)
            for (const auto& c : f.clip->curves()) sum += c.curve.Evaluate(t);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kAnimators * 10);
}
BENCHMARK(BM_EvaluateCurvesDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
