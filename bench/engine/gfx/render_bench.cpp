// Headless frame times on Mesa's software renderer, each beside a plain clear-and-present frame
// measured in the same run (the "x_clear" counter is the ratio to it):
//   ClearAndPresent - the reference: clear the 720 x 1280 screen and wait for the GPU;
//   BlurChain       - the prepass chain at 256 x 256: 3 copies and 4 blur iterations (8 passes)
//                     through a pooled temporary texture;
//   Scene2000       - one camera drawing 2,000 lit cubes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/gfx/camera.h"
#include "engine/gfx/gl_device.h"
#include "engine/gfx/graphics.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/light.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/render_pipeline.h"
#include "engine/host/egl_headless.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"

namespace engine {
namespace {

// Written only by a Measure call with reference set, and read by the later ones. It stays 0 when
// the reference benchmark is filtered out, and then no x_clear counter is reported.
double g_clearSeconds = 0;  // mean time of the reference frame

// The statics are built on the first call and shared by all benchmarks here, so a failed start is
// also remembered and skips each of them. The context is declared before the device, so at exit
// the device is destroyed first. On false the benchmark is already marked as skipped and the
// caller must return without entering its loop.
bool StartGpu(benchmark::State& state) {
    static std::string error;
    static auto context = host::EglHeadlessContext::Create(error);
    static auto device = context ? std::make_unique<GlDevice>() : nullptr;
    if (!device) {
        state.SkipWithError(("headless EGL is not available: " + error).c_str());
        return false;
    }
    if (&GraphicsDevice::Current() != device.get()) GraphicsDevice::Install(device.get());
    return true;
}

// Keeps its own clock beside the library's, because the mean is needed as a plain number for the
// ratio.
template <class F>
void Measure(benchmark::State& state, F frame, bool reference = false) {
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        frame();
        // Waits for the GPU inside the timed span; otherwise only the submission of the commands
        // would be counted.
        GraphicsDevice::Current().Finish();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double mean =
        total / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    // Stored before the ratio is taken, so the reference itself reports 1. The library may call a
    // benchmark several times with growing iteration counts, and the last call's mean is the one
    // kept. With a reference of 2 ms, a frame of 6 ms gives x_clear = 3.
    if (reference) g_clearSeconds = mean;
    if (g_clearSeconds > 0) state.counters["x_clear"] = mean / g_clearSeconds;
}

void ClearAndPresent(benchmark::State& state) {
    if (!StartGpu(state)) return;
    Graphics::SetScreenSize(720, 1280);
    auto screen = Graphics::ScreenTarget();
    const float color[4] = {0.1f, 0.2f, 0.3f, 1};
    Measure(
        state,
        [&] {
            GpuDevice& d = GraphicsDevice::Current();
            d.BindRenderTarget(screen->TargetHandle());
            d.SetViewport(0, 0, screen->width(), screen->height());
            d.Clear(true, true, color);
        },
        true);
}
// Registered first because benchmarks run in registration order by default, and the others need
// its mean.
BENCHMARK(ClearAndPresent)->Unit(benchmark::kMillisecond);

void BlurChain(benchmark::State& state) {
    if (!StartGpu(state)) return;
    const int size = 256, iterations = 4;
    auto source = std::make_shared<RenderTexture>(size, size, 0);
    auto render = std::make_shared<RenderTexture>(size, size, 0);
    auto blurred = std::make_shared<RenderTexture>(size, size, 0);
    auto destination = std::make_shared<RenderTexture>(size, size, 0);
    auto blur = Material::FromShaderName("Vemora/GaussianBlur");
    Measure(state, [&] {
        Graphics::Blit(source, destination);
        Graphics::Blit(source, render);
        Graphics::Blit(source, blurred);
        // Taken, released and ticked within each frame, so the cost of the pool is part of the
        // measurement.
        auto temp = RenderTexture::GetTemporary(size, size);
        // Each iteration goes to temp with pass 1 and back with pass 2, so the result always ends
        // in blurred and 4 iterations make 8 passes.
        for (int i = 0; i < iterations; ++i) {
            Graphics::Blit(blurred, temp, blur.get(), 1);
            Graphics::Blit(temp, blurred, blur.get(), 2);
        }
        RenderTexture::ReleaseTemporary(temp);
        RenderTexture::TickTemporaryPool();
    });
}
BENCHMARK(BlurChain)->Unit(benchmark::kMillisecond);

void Scene2000(benchmark::State& state) {
    if (!StartGpu(state)) return;
    Graphics::SetScreenSize(720, 1280);
    World world;
    Camera* camera = world.CreateObject("Camera")->AddComponent<Camera>();
    camera->isMain = true;
    world.CreateObject("Sun")->AddComponent<Light>()->transform().SetRotation(
        Quat::Euler(30, 20, 0));
    auto cube = Mesh::Cube(0.3f);
    auto material = Material::FromShaderName("Lit/Diffuse");
    for (int i = 0; i < 2000; ++i) {
        // x runs from -4.8 to 4.8, y from -15.8 to 15.8 and the depth from 30 to 33. The last
        // cube, i = 1999, has column 24, row 79 and 1999 % 7 = 4, which puts it at (4.8, 15.8,
        // 32).
        SceneObject* o = world.CreateObject("Cube");
        // 25 x 80 grid, all inside the portrait view.
        o->transform().SetPosition(Vec3{static_cast<float>(i % 25) * 0.4f - 4.8f,
                                        static_cast<float>(i / 25) * 0.4f - 15.8f,
                                        30.0f + static_cast<float>(i % 7) * 0.5f});
        // All cubes share one mesh and one material, so the scene measures many objects rather
        // than many resources.
        o->AddComponent<MeshFilter>()->SetSharedMesh(cube);
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    }
    Measure(state, [&] { RenderPipeline::RenderFrame(); });
    // Read after the loop, so it is the count of the last frame.
    state.counters["draws"] = static_cast<double>(RenderPipeline::lastDrawCount());
}
BENCHMARK(Scene2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine

BENCHMARK_MAIN();
