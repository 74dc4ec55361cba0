/*
 * Declares the OpenGL ES device that callers use through the GpuDevice interface. GL types and
 * bookkeeping stay behind a private Impl, so including this header does not pull in the GL
 * headers. Resources are made first and then combined by handle: a colour texture goes into a
 * render target, and a program and geometry go into a draw.
 */
#pragma once
// OpenGL ES 3.0 backend of GpuDevice. Needs a current GL ES 3 context on the calling thread (the
// platform layer creates it: EGL headless or an SDL2 window). GL errors are checked after each
// call in debug builds only.
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/gfx/gpu_device.h"

namespace engine {

class GlDevice final : public GpuDevice {
  public:
    // Sets the front-face winding and pixel packing once; later calls rely on both.
    GlDevice();
    // Defined in the source file, where Impl is complete, as the unique_ptr needs to delete it.
    ~GlDevice() override;
    // A copy would delete the same GL objects a second time.
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    const char* Name() const override { return "gles3"; }
    bool IsNull() const override { return false; }
    std::string Describe() const override;

    GpuHandle CreateTexture(int width, int height, int mipCount) override;
    void UploadTextureLevel(GpuHandle texture, int level, int width, int height,
                            const std::uint8_t* rgba) override;
    void GenerateMips(GpuHandle texture) override;
    void SetSampler(GpuHandle texture, FilterMode filter, WrapMode wrap, bool hasMips) override;
    void DestroyTexture(GpuHandle texture) override;

    // Handles come from this device's own counter and mean nothing to GL itself.
    GpuHandle CreateRenderTarget(GpuHandle colorTexture, int width, int height,
                                 bool depth) override;
    void DestroyRenderTarget(GpuHandle target) override;
    void BindRenderTarget(GpuHandle target) override;
    void SetViewport(int x, int y, int width, int height) override;
    void SetScissor(bool enabled, int x, int y, int width, int height) override;
    void Clear(bool color, bool depth, const float rgba[4]) override;
    void ReadPixels(int x, int y, int width, int height, std::uint8_t* out) override;
    void CopyTarget(GpuHandle source, GpuHandle destination, int width, int height) override;

    GpuHandle CreateProgram(const std::string& vertex, const std::string& fragment,
                            std::string& error) override;
    void DestroyProgram(GpuHandle program) override;

    GpuHandle CreateGeometry(const std::vector<float>& vertices,
                             const std::vector<std::uint32_t>& indices) override;
    void UpdateGeometry(GpuHandle geometry, const std::vector<float>& vertices,
                        const std::vector<std::uint32_t>& indices) override;
    void DestroyGeometry(GpuHandle geometry) override;

    void Draw(const DrawCall& call) override;
    void Finish() override;

  private:
    // Holds the handle maps and the mirrored GL state.
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
