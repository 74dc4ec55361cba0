#include "engine/gfx/graphics_device.h"

#include "engine/gfx/null_device.h"
#include "engine/gfx/render_texture.h"

namespace engine {
namespace {
NullDevice& DefaultNull() {
    // Never destroyed: textures held by other statics release themselves through it at exit, in
    // whatever order the statics of a (static) link are destroyed.
    static auto* device = new NullDevice();
    return *device;
}
GpuDevice* g_device = nullptr;
std::uint64_t g_generation = 1;
}  // namespace

GpuDevice& GraphicsDevice::Current() {
    return g_device ? *g_device : DefaultNull();
}

void GraphicsDevice::Install(GpuDevice* device) {
    RenderTexture::ClearTemporaryPool();
    g_device = device;
    ++g_generation;
}

std::uint64_t GraphicsDevice::Generation() {
    return g_generation;
}

}  // namespace engine
