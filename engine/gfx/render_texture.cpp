/*
 * Creates the device side of a render texture on first use and keeps a shared pool of temporary
 * ones. NativeHandle, TargetHandle and ReadPixels go through EnsureGpu, which makes the texture
 * and target anew when the device generation has changed; the old contents are then gone. The pool
 * lends entries by size and depth, marks them free on release and drops the long idle ones at each
 * tick. KeepTemporary and ReturnKept move a texture out of the pool and back in.
 */
#include "engine/gfx/render_texture.h"

#include <algorithm>
#include <vector>

#include "engine/gfx/graphics_device.h"

namespace engine {
namespace {

// Frames a free pool entry survives before it is dropped.
constexpr int kPoolKeepFrames = 8;

// idleFrames grows only while the entry is free, and goes back to 0 when it is taken or released.
struct PoolEntry {
    std::shared_ptr<RenderTexture> texture;
    bool inUse = false;
    int idleFrames = 0;
};

std::vector<PoolEntry>& Pool() {
    // Never destroyed: devices uninstalling at exit may still empty it.
    static auto* pool = new std::vector<PoolEntry>();
    return *pool;
}

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depthBits, std::string name) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    // Depth is either 24 or 0, so a request for 16 becomes 24. GetTemporary rounds the same way
    // before it compares.
    depthBits_ = depthBits > 0 ? 24 : 0;
    name_ = std::move(name);
}

RenderTexture::~RenderTexture() {
    ReleaseGpu();
}

// Creating the target leaves it bound with its own viewport, so a caller must fetch the handle
// first and bind and set its viewport afterwards.
void RenderTexture::EnsureGpu() {
    if (texture_ != 0 && deviceGeneration_ == GraphicsDevice::Generation()) return;
    GpuDevice& device = GraphicsDevice::Current();
    texture_ = device.CreateTexture(width_, height_, 1);
    target_ = device.CreateRenderTarget(texture_, width_, height_, depthBits_ > 0);
    deviceGeneration_ = GraphicsDevice::Generation();
    samplerDirty_ = true;
    // A new target starts transparent black, like a fresh texture.
    device.BindRenderTarget(target_);
    device.SetViewport(0, 0, width_, height_);
    const float clear[4] = {0, 0, 0, 0};
    device.Clear(true, depthBits_ > 0, clear);
}

void RenderTexture::ReleaseGpu() {
    // Handles from an earlier device generation mean nothing to the present device, so they are
    // only forgotten.
    if (texture_ != 0 && deviceGeneration_ == GraphicsDevice::Generation()) {
        GpuDevice& device = GraphicsDevice::Current();
        device.DestroyRenderTarget(target_);
        device.DestroyTexture(texture_);
    }
    texture_ = 0;
    target_ = 0;
}

GpuHandle RenderTexture::NativeHandle() {
    // Must come before the sampler test, because a newly made texture marks its sampler as dirty.
    EnsureGpu();
    if (samplerDirty_) {
        GraphicsDevice::Current().SetSampler(texture_, filter_, wrap_, false);
        samplerDirty_ = false;
    }
    return texture_;
}

GpuHandle RenderTexture::TargetHandle() {
    EnsureGpu();
    return target_;
}

Image RenderTexture::ReadPixels() {
    Image image;
    image.width = width_;
    image.height = height_;
    // Four bytes per pixel, so 2x2 needs 16. The zero fill is what the caller sees if the device
    // writes nothing.
    image.rgba.assign(static_cast<std::size_t>(width_) * height_ * 4, 0);
    GpuDevice& device = GraphicsDevice::Current();
    device.BindRenderTarget(TargetHandle());
    device.ReadPixels(0, 0, width_, height_, image.rgba.data());
    return image;
}

// A reused texture keeps its old pixels, so the caller must clear or fully overwrite it.
std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depthBits) {
    const int depth = depthBits > 0 ? 24 : 0;
    for (PoolEntry& e : Pool()) {
        if (!e.inUse && e.texture->width() == std::max(width, 1) &&
            e.texture->height() == std::max(height, 1) && e.texture->depth() == depth) {
            e.inUse = true;
            e.idleFrames = 0;
            return e.texture;
        }
    }
    PoolEntry entry;
    entry.texture = std::make_shared<RenderTexture>(width, height, depth, "TempBuffer");
    entry.inUse = true;
    Pool().push_back(entry);
    return entry.texture;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
    if (!texture) return;
    for (PoolEntry& e : Pool()) {
        if (e.texture == texture) {
            e.inUse = false;
            e.idleFrames = 0;
            return;
        }
    }
}

// Erasing the entry drops only the pool's reference; the caller's pointer keeps the texture alive,
// and a later ReleaseTemporary finds no entry and does nothing.
bool RenderTexture::KeepTemporary(const std::shared_ptr<RenderTexture>& texture) {
    auto& pool = Pool();
    const auto it = std::find_if(pool.begin(), pool.end(), [&](const PoolEntry& e) {
        return e.inUse && texture && e.texture == texture;
    });
    if (it == pool.end()) return false;
    pool.erase(it);
    return true;
}

void RenderTexture::ReturnKept(std::shared_ptr<RenderTexture> texture) {
    if (!texture) return;
    PoolEntry entry;
    entry.texture = std::move(texture);
    Pool().push_back(std::move(entry));
}

void RenderTexture::TickTemporaryPool() {
    auto& pool = Pool();
    for (PoolEntry& e : pool) {
        if (!e.inUse) ++e.idleFrames;
    }
    // A free texture survives ticks 1 to 8 and is dropped at the ninth, when its count of 9
    // exceeds the limit.
    std::erase_if(pool,
                  [](const PoolEntry& e) { return !e.inUse && e.idleFrames > kPoolKeepFrames; });
}

int RenderTexture::TemporaryPoolSize() {
    return static_cast<int>(Pool().size());
}

// Textures still held elsewhere live on through their own shared pointers.
void RenderTexture::ClearTemporaryPool() {
    Pool().clear();
}

}  // namespace engine
