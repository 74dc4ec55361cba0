#pragma once
// Render textures: device textures that cameras and blits draw into, with an optional depth
// buffer, and a pool of temporary ones (GetTemporary / ReleaseTemporary).
#include <memory>
#include <string>

#include "engine/gfx/texture.h"

namespace engine {

class RenderTexture : public Texture {
  public:
    // A width x height colour target (RGBA 8-bit, the default format); `depthBits` 0 = no depth.
    RenderTexture(int width, int height, int depthBits = 24, std::string name = {});
    ~RenderTexture() override;
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int depth() const { return depthBits_; }
    GpuHandle NativeHandle() override;
    // The device render target (created on first use).
    GpuHandle TargetHandle();

    // Reads the whole texture back (rows bottom first). Transparent black on the null backend.
    Image ReadPixels();

    // A texture from the pool of temporary ones, of this size and depth; unused pool entries of
    // the same kind are reused. Return it with ReleaseTemporary.
    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depthBits = 0);
    // Gives a temporary texture back to the pool (nullptr and foreign textures are ignored).
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
    // Takes a texture GetTemporary handed out out of the pool: it is the caller's alone until
    // given back with ReturnKept (meanwhile the pool makes another of its kind when asked).
    // False, and nothing done, for a texture that is not a taken temporary.
    static bool KeepTemporary(const std::shared_ptr<RenderTexture>& texture);
    // Puts a texture KeepTemporary took back into the pool, free.
    static void ReturnKept(std::shared_ptr<RenderTexture> texture);
    // Called once per frame: drops pool entries unused for a few frames.
    static void TickTemporaryPool();
    // Number of textures in the pool (taken and free), for tests.
    static int TemporaryPoolSize();
    // Empties the pool (device change, tests).
    static void ClearTemporaryPool();

  private:
    void EnsureGpu();
    void ReleaseGpu();
    int depthBits_ = 0;
    GpuHandle texture_ = 0;
    GpuHandle target_ = 0;
    std::uint64_t deviceGeneration_ = 0;
};

}  // namespace engine
