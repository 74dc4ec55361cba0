// One UI frame of a canvas with 500 controls and 200 text runs: layout, draw list and one hit
// test (a pointer sample), with text layout recomputed every frame beside the same frame with
// layouts kept; and the 200 text layouts alone, recomputed beside cached.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/draw_list_builder.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace {

using namespace engine;

struct Scene {
    std::unique_ptr<World> world = std::make_unique<World>();

    Scene() {
        SceneObject* c = world->CreateObject("UICanvas");
        c->AddComponent<UIRect>();
        c->AddComponent<Canvas>();
        for (int i = 0; i < 500; ++i) {
            SceneObject* o = world->CreateObject("Control" + std::to_string(i), &c->transform());
            auto* r = o->AddComponent<UIRect>();
            const float x = static_cast<float>(i % 20) * 34 - 330, y = static_cast<float>(i / 20) * 48 - 600;
            r->SetLayout({{0.5f, 0.5f}, {0.5f, 0.5f}, {x, y}, {32, 44}, {0.5f, 0.5f}});
            o->AddComponent<UIImage>();
            o->AddComponent<Button>();
            if (i < 200) {
                SceneObject* label = world->CreateObject("Label", &o->transform());
                label->AddComponent<UIRect>()->SetLayout({{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}});
                auto* t = label->AddComponent<Text>();
                t->SetTouchTarget(false);
                t->SetText("Label " + std::to_string(i) + " with <color=#FF0000>rich</color> text");
            }
        }
    }

    void Frame() {
        benchmark::DoNotOptimize(&UpdateUiDrawList());
        benchmark::DoNotOptimize(RaycastUi({200, 300}));
    }
    std::vector<Text*> Texts() { return world->Find("UICanvas")->GetComponentsInChildren<Text>(); }
};

double gSeconds[4] = {0, 0, 0, 0};

void RunFrames(benchmark::State& state, bool cached) {
    Text::SetLayoutCaching(cached);
    Scene scene;
    scene.Frame();
    const auto start = std::chrono::steady_clock::now();
    std::int64_t frames = 0;
    for (auto _ : state) {
        scene.Frame();
        ++frames;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gSeconds[cached ? 1 : 0] = s / static_cast<double>(frames);
    state.counters["items"] = static_cast<double>(UpdateUiDrawList().canvases[0].items.size());
    Text::SetLayoutCaching(true);
}

void BM_UiFrameLayoutEveryFrame(benchmark::State& state) { RunFrames(state, false); }
void BM_UiFrameLayoutCached(benchmark::State& state) { RunFrames(state, true); }

void RunTexts(benchmark::State& state, bool cached) {
    Text::SetLayoutCaching(cached);
    Scene scene;
    auto texts = scene.Texts();
    for (Text* t : texts) t->layout();
    const auto start = std::chrono::steady_clock::now();
    std::int64_t frames = 0;
    for (auto _ : state) {
        for (Text* t : texts) benchmark::DoNotOptimize(t->layout().get());
        ++frames;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gSeconds[cached ? 3 : 2] = s / static_cast<double>(frames);
    Text::SetLayoutCaching(true);
}

void BM_TextRunsLayoutEveryFrame(benchmark::State& state) { RunTexts(state, false); }
void BM_TextRunsLayoutCached(benchmark::State& state) { RunTexts(state, true); }

BENCHMARK(BM_UiFrameLayoutEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrameLayoutCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextRunsLayoutEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextRunsLayoutCached)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (gSeconds[0] > 0 && gSeconds[1] > 0)
        std::printf("whole frame, text laid out every frame / cached: %.1fx (%.1f us vs %.1f us)\n",
                    gSeconds[0] / gSeconds[1], gSeconds[0] * 1e6, gSeconds[1] * 1e6);
    if (gSeconds[2] > 0 && gSeconds[3] > 0)
        std::printf("200 text runs, laid out every frame / cached: %.1fx (%.1f us vs %.1f us)\n",
                    gSeconds[2] / gSeconds[3], gSeconds[2] * 1e6, gSeconds[3] * 1e6);
    benchmark::Shutdown();
    return 0;
}
