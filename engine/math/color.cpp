/*
 * Converts colours from hex text and to a packed 32-bit value with red in the highest byte and
 * alpha in the lowest.
 */
#include "engine/math/color.h"

#include <cmath>

namespace engine {

std::optional<Color> Color::FromHex(std::string_view text) {
    if (!text.empty() && text[0] == '#') text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    // Six digits leave the last byte at 255, so the colour is opaque.
    uint8_t bytes[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < text.size(); i += 2) {
        int v = 0;
        for (size_t k = i; k < i + 2; ++k) {
            char c = text[k];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return std::nullopt;
            // "8F" gives 8 * 16 + 15 = 143.
            v = v * 16 + d;
        }
        bytes[i / 2] = static_cast<uint8_t>(v);
    }
    return FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
}

uint32_t Color::ToRgba8() const {
    // Clamping first keeps each channel within its 8 bits; 0.5 becomes 127.5 and rounds to 128.
    auto q = [](float v) { return static_cast<uint32_t>(std::lround(Clamp01(v) * 255.0f)); };
    return (q(r) << 24) | (q(g) << 16) | (q(b) << 8) | q(a);
}

}  // namespace engine
