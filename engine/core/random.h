#pragma once
// The engine's one seedable random generator (xoshiro256** seeded through splitmix64). The same
// seed gives the same sequence on every platform and compiler: nothing here uses the standard
// library's distributions, whose results vary between implementations. Seeded with kDefaultSeed
// whenever a World is created, so that every headless run is deterministic. Main thread only.
#include <cstdint>

namespace engine {

class Random {
  public:
    // Seed used when a World is created and before any call to Seed.
    static constexpr std::uint64_t kDefaultSeed = 0x6b6f7276656cULL;

    // Restarts the sequence from `seed`.
    static void Seed(std::uint64_t seed);
    // A uniform integer in [lo, hiExclusive); lo when hiExclusive <= lo.
    static int Range(int lo, int hiExclusive);
    // A uniform float in [lo, hi] (either order; lo when they are equal).
    static float Range(float lo, float hi);
    // A uniform float in [0, 1], both ends included.
    static float Value();
    // The next raw 64-bit output.
    static std::uint64_t NextBits();
};

}  // namespace engine
