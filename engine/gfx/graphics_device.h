#pragma once
// The process's current graphics device. Until a backend installs one, a NullDevice serves, so
// rendering code works (and draws nothing) in pure logic tests. Resources remember the device
// generation they were created on and recreate themselves after a device change.
#include <cstdint>

#include "engine/gfx/gpu_device.h"

namespace engine {

class GraphicsDevice {
  public:
    // The current device (never null).
    static GpuDevice& Current();
    // Installs `device` (not owned; nullptr goes back to the null device) and bumps the
    // generation. Pools of device objects are emptied.
    static void Install(GpuDevice* device);
    // Changes on every Install.
    static std::uint64_t Generation();
    // True when the current device really draws.
    static bool IsReal() { return !Current().IsNull(); }
};

}  // namespace engine
