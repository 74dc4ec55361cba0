#pragma once
// Null backend of GpuDevice: every call succeeds and nothing is drawn. Keeps the rendering API
// usable in pure logic tests (no context needed). Read-backs return transparent black.
#include "engine/gfx/gpu_device.h"

namespace engine {

class NullDevice final : public GpuDevice {
  public:
    const char* Name() const override { return "null"; }
    bool IsNull() const override { return true; }
    std::string Describe() const override { return ""; }

    GpuHandle CreateTexture(int, int, int) override { return next_++; }
    void UploadTextureLevel(GpuHandle, int, int, int, const std::uint8_t*) override {}
    void GenerateMips(GpuHandle) override {}
    void SetSampler(GpuHandle, FilterMode, WrapMode, bool) override {}
    void DestroyTexture(GpuHandle) override {}

    GpuHandle CreateRenderTarget(GpuHandle, int, int, bool) override { return next_++; }
    void DestroyRenderTarget(GpuHandle) override {}
    void BindRenderTarget(GpuHandle) override {}
    void SetViewport(int, int, int, int) override {}
    void SetScissor(bool, int, int, int, int) override {}
    void Clear(bool, bool, const float*) override {}
    void ReadPixels(int, int, int width, int height, std::uint8_t* out) override;
    void CopyTarget(GpuHandle, GpuHandle, int, int) override {}

    GpuHandle CreateProgram(const std::string&, const std::string&, std::string&) override {
        return next_++;
    }
    void DestroyProgram(GpuHandle) override {}

    GpuHandle CreateGeometry(const std::vector<float>&,
                             const std::vector<std::uint32_t>&) override {
        return next_++;
    }
    void UpdateGeometry(GpuHandle, const std::vector<float>&,
                        const std::vector<std::uint32_t>&) override {}
    void DestroyGeometry(GpuHandle) override {}

    // Counts draws so logic tests can see that something would have been drawn.
    void Draw(const DrawCall&) override { ++drawCount_; }
    void Finish() override {}

    long DrawCount() const { return drawCount_; }

  private:
    GpuHandle next_ = 1;
    long drawCount_ = 0;
};

}  // namespace engine
