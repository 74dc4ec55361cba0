/*
 * Fills read-backs with zeros, four bytes per pixel; an empty size writes nothing.
 */
#include "engine/gfx/null_device.h"

#include <cstring>

namespace engine {

void NullDevice::ReadPixels(int, int, int width, int height, std::uint8_t* out) {
    if (width > 0 && height > 0) std::memset(out, 0, static_cast<std::size_t>(width) * height * 4);
}

}  // namespace engine
