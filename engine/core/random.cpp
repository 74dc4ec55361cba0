#include "engine/core/random.h"

#include "engine/core/static_reset.h"

namespace engine {
namespace {

struct State {
    std::uint64_t s[4];
};

std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

State Seeded(std::uint64_t seed) {
    State state;
    for (auto& word : state.s) word = SplitMix(seed);
    return state;
}

State& TheState() {
    static State state = Seeded(Random::kDefaultSeed);
    return state;
}

constexpr std::uint64_t Rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

KORVEL_STATIC_RESET(RandomState) {
    Random::Seed(Random::kDefaultSeed);
}

void Random::Seed(std::uint64_t seed) {
    TheState() = Seeded(seed);
}

std::uint64_t Random::NextBits() {
    auto& s = TheState().s;
    const std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
}

int Random::Range(int lo, int hiExclusive) {
    if (hiExclusive <= lo) return lo;
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(hiExclusive) - lo);
    // Rejection keeps every value equally likely: drop draws from the incomplete last block.
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span + 1) % span;
    std::uint64_t draw;
    do {
        draw = NextBits();
    } while (draw > limit);
    return static_cast<int>(static_cast<std::int64_t>(lo) + static_cast<std::int64_t>(draw % span));
}

float Random::Value() {
    // 24 random bits over 2^24 - 1 steps: exactly representable, and 0 and 1 both reachable.
    constexpr float kSteps = static_cast<float>((1u << 24) - 1);
    return static_cast<float>(NextBits() >> 40) / kSteps;
}

float Random::Range(float lo, float hi) {
    const float t = Value();
    const float value = lo + (hi - lo) * t;
    // Rounding in the product may step just past an end; keep the result inside [lo, hi].
    const float low = lo < hi ? lo : hi;
    const float high = lo < hi ? hi : lo;
    return value < low ? low : (value > high ? high : value);
}

}  // namespace engine
