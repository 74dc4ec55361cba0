#pragma once
// Test helpers for GPU tests: one headless GL ES 3 context (EGL on Mesa's software renderer) and
// GL device for the whole test executable, and image comparison with a per-pixel tolerance.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/gfx/gl_device.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/image.h"
#include "engine/host/egl_headless.h"
#include "tests/support/gpu.h"

namespace engine::test {

// Installs the shared GL device; false with `why` set when EGL cannot start on this machine.
inline bool StartGpu(std::string& why) {
    static std::string error;
    static std::unique_ptr<host::EglHeadlessContext> context =
        host::EglHeadlessContext::Create(error);
    static std::unique_ptr<GlDevice> device = context ? std::make_unique<GlDevice>() : nullptr;
    if (!device) {
        why = error;
        return false;
    }
    if (&GraphicsDevice::Current() != device.get()) GraphicsDevice::Install(device.get());
    return true;
}

// Fixture of GPU tests: skips (fails under KORVEL_REQUIRE_GPU=1) when EGL cannot start.
class GpuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!StartGpu(why)) KORVEL_NO_GPU(why);
    }
};

// Largest difference of any channel between two same-sized pictures (256 when sizes differ).
inline int MaxChannelDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height) return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) {
        worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    }
    return worst;
}

// RGBA of one pixel as a string, for readable failures.
inline std::string PixelText(const Image& image, int x, int y) {
    const std::uint8_t* p = image.At(x, y);
    return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
           ", " + std::to_string(p[3]) + ")";
}

}  // namespace engine::test
