/*
 * A plain RGBA value whose operators work on all four channels, alpha included, without clamping.
 * Sums and products may therefore leave [0, 1] until ToRgba8 clamps them on packing. Lerp limits
 * its parameter, while LerpUnclamped takes it as given.
 */
#pragma once
// RGBA colour with float channels, nominally in [0, 1].
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/math/vec.h"

namespace engine {

struct Color {
    // The default colour is opaque black, not transparent.
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    // Its colour channels are black, so halfway from Clear to White is (0.5, 0.5, 0.5, 0.5), not
    // half-transparent white.
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }
    // Not pure (1, 1, 0): green is 235/255 and blue is 4/255.
    static constexpr Color Yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color Magenta() { return {1, 0, 1, 1}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    // From 8-bit channels.
    static constexpr Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        // Dividing by 255 rather than 256 makes a full byte exactly 1.
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    // Parses "#RRGGBB" or "#RRGGBBAA" (the '#' optional); nothing on malformed text.
    static std::optional<Color> FromHex(std::string_view text);

    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    // Fades alpha too: White() * 0.5f is half transparent. Follow with WithAlpha to keep the old
    // alpha.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    // Compares floats exactly, so colours reached by different arithmetic may differ in the last
    // bit.
    constexpr bool operator==(const Color&) const = default;

    constexpr Vec4 ToVec4() const { return {r, g, b, a}; }
    static constexpr Color FromVec4(Vec4 v) { return {v.x, v.y, v.z, v.w}; }
    // Same colour with another alpha.
    constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    // 8-bit channel values, clamped and rounded.
    uint32_t ToRgba8() const;
};

// Channel-wise interpolation, t clamped to [0, 1].
inline constexpr Color Lerp(Color a, Color b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}
// Goes past the ends when t does: from 0.2 to 0.6 at t = 1.5 a channel gives 0.2 + 0.4 * 1.5 =
// 0.8.
inline constexpr Color LerpUnclamped(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace engine
