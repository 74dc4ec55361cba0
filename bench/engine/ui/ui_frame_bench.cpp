// One UI frame of a canvas with 500 controls and 200 text runs: layout, draw list and one hit
// test (a pointer sample), with text layout recomputed every frame beside the same frame with
// layouts kept; the kept frame with one colour or one group alpha (over one control) changing
// every frame, and with the list copied
// out (BuildUiDrawList) instead of read in place; and the 200 text layouts alone, recomputed
// beside cached.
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
#include "engine/ui/group_opacity.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace {

using namespace engine;

// One canvas with 500 image buttons, the first 200 of which carry a rich-text label. Each run
// builds its own scene, so changes made by one variant don't reach the next.
struct Scene {
    std::unique_ptr<World> world = std::make_unique<World>();

    Scene() {
        SceneObject* c = world->CreateObject("UICanvas");
        c->AddComponent<UIRect>();
        c->AddComponent<Canvas>();
        for (int i = 0; i < 500; ++i) {
            SceneObject* o = world->CreateObject("Control" + std::to_string(i), &c->transform());
            auto* r = o->AddComponent<UIRect>();
            // 20 columns by 25 rows around the canvas centre: x from -330 to 316 in steps of 34, y
            // from -600 to 552 in steps of 48. Control 21 is in column 1, row 1, at (-296, -552).
            // The 32 x 44 rects are smaller than the steps, so neighbours don't overlap.
            const float x = static_cast<float>(i % 20) * 34 - 330,
                        y = static_cast<float>(i / 20) * 48 - 600;
            r->SetLayout({{0.5f, 0.5f}, {0.5f, 0.5f}, {x, y}, {32, 44}, {0.5f, 0.5f}});
            o->AddComponent<UIImage>();
            o->AddComponent<Button>();
            if (i < 200) {
                SceneObject* label = world->CreateObject("Label", &o->transform());
                // Anchored to the parent's corners with no extra size, so the label covers its
                // control.
                label->AddComponent<UIRect>()->SetLayout(
                    {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}});
                auto* t = label->AddComponent<Text>();
                t->SetTouchTarget(false);
                t->SetText("Label " + std::to_string(i) + " with <color=#FF0000>rich</color> text");
            }
        }
    }

    // The list is updated first and the hit test follows, the order each timed frame repeats. The
    // list is returned by reference, and only its address is passed on, so nothing is copied here.
    void Frame() {
        benchmark::DoNotOptimize(&UpdateUiDrawList());
        benchmark::DoNotOptimize(RaycastUi({200, 300}));
    }
    std::vector<Text*> Texts() { return world->Find("UICanvas")->GetComponentsInChildren<Text>(); }
};

// Seconds per frame of each run, by slot.
enum Slot {
    // Each run writes its own slot and main pairs them into ratios; kSlots has to stay last, as it
    // sizes the array.
    kEveryFrame,
    kCached,
    kTextsEveryFrame,
    kTextsCached,
    kOneChange,
    kGroupFade,
    kCopied,
    kSlots
};
// Zero means that the benchmark did not run, which main checks before dividing.
double gSeconds[kSlots] = {};

enum class Variant { Unchanged, OneColourChange, GroupFade, CopiedList };

// Sets text caching, builds a scene, draws one untimed frame and then times the chosen variant,
// leaving the mean seconds per frame in the slot. The library may call it several times with
// growing iteration counts, and the last call's mean stays.
void RunFrames(benchmark::State& state, bool cached, Variant variant, Slot slot) {
    // A static switch shared by all texts, so it is put back to true before returning.
    Text::SetLayoutCaching(cached);
    Scene scene;
    // Keeps the first build of the layouts and the list out of the timed loop.
    scene.Frame();
    SceneObject* control = scene.world->Find("Control0");
    auto* first = control->GetComponent<UIImage>();
    // Added in every variant, not just the fading one, so that all of them measure the same set of
    // components.
    auto* group = control->AddComponent<GroupOpacity>();
    // Lives outside the loop, so the copying variant refills one list instead of constructing a
    // new one each frame.
    UiDrawList copy;
    const auto start = std::chrono::steady_clock::now();
    std::int64_t frames = 0;
    for (auto _ : state) {
        // Alternates by the parity of the frame number, red on even and white on odd frames, so
        // each frame sets a different colour from the one before. The group alpha below alternates
        // between 0.5 and 1 in the same way.
        if (variant == Variant::OneColourChange)
            first->SetColor(frames % 2 ? Color::White() : Color(1, 0, 0, 1));
        if (variant == Variant::GroupFade) group->SetAlpha(frames % 2 ? 1.0f : 0.5f);
        if (variant == Variant::CopiedList) {
            BuildUiDrawList(copy);
            benchmark::DoNotOptimize(RaycastUi({200, 300}));
        } else {
            scene.Frame();
        }
        ++frames;
    }
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gSeconds[slot] = s / static_cast<double>(frames);
    // Taken from one more update after the clock has been read, so it adds nothing to the slot's
    // time. Index 0 is the scene's only canvas.
    state.counters["items"] = static_cast<double>(UpdateUiDrawList().canvases[0].items.size());
    Text::SetLayoutCaching(true);
}

void BM_UiFrameLayoutEveryFrame(benchmark::State& state) {
    RunFrames(state, false, Variant::Unchanged, kEveryFrame);
}
void BM_UiFrameLayoutCached(benchmark::State& state) {
    RunFrames(state, true, Variant::Unchanged, kCached);
}
void BM_UiFrameCachedOneColourChange(benchmark::State& state) {
    RunFrames(state, true, Variant::OneColourChange, kOneChange);
}
void BM_UiFrameCachedGroupFade(benchmark::State& state) {
    RunFrames(state, true, Variant::GroupFade, kGroupFade);
}
void BM_UiFrameCachedCopiedList(benchmark::State& state) {
    RunFrames(state, true, Variant::CopiedList, kCopied);
}

// The text part alone: no draw list and no hit test, just layout() on the 200 labels.
void RunTexts(benchmark::State& state, bool cached) {
    Text::SetLayoutCaching(cached);
    Scene scene;
    auto texts = scene.Texts();
    // Fills the caches before timing, so the cached run measures kept layouts only.
    for (Text* t : texts) t->layout();
    const auto start = std::chrono::steady_clock::now();
    std::int64_t frames = 0;
    for (auto _ : state) {
        for (Text* t : texts) benchmark::DoNotOptimize(t->layout().get());
        ++frames;
    }
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    gSeconds[cached ? kTextsCached : kTextsEveryFrame] = s / static_cast<double>(frames);
    Text::SetLayoutCaching(true);
}

void BM_TextRunsLayoutEveryFrame(benchmark::State& state) {
    RunTexts(state, false);
}
void BM_TextRunsLayoutCached(benchmark::State& state) {
    RunTexts(state, true);
}

BENCHMARK(BM_UiFrameLayoutEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrameLayoutCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrameCachedOneColourChange)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrameCachedGroupFade)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiFrameCachedCopiedList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextRunsLayoutEveryFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextRunsLayoutCached)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; anything left over is reported and ends the
    // program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Prints how many times faster run is than reference: 300 us against 100 us gives 3.0x. A pair
    // with an empty slot, as when a filter left one out, prints nothing.
    auto ratio = [](const char* what, Slot reference, Slot run) {
        if (gSeconds[reference] > 0 && gSeconds[run] > 0)
            std::printf("%s: %.1fx (%.1f us vs %.1f us)\n", what,
                        gSeconds[reference] / gSeconds[run], gSeconds[reference] * 1e6,
                        gSeconds[run] * 1e6);
    };
    // The first four lines share the frame with text laid out every time as their reference; the
    // last compares the two text-only runs.
    ratio("whole frame, text laid out every frame / cached", kEveryFrame, kCached);
    ratio("whole frame, text laid out every frame / cached with one colour change", kEveryFrame,
          kOneChange);
    ratio("whole frame, text laid out every frame / cached with one group fading", kEveryFrame,
          kGroupFade);
    ratio("whole frame, text laid out every frame / cached, list copied out", kEveryFrame, kCopied);
    ratio("200 text runs, laid out every frame / cached", kTextsEveryFrame, kTextsCached);
    benchmark::Shutdown();
    return 0;
}
