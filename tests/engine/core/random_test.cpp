/*
 * Checks the shared random generator for repeatable sequences, bounds and even spread. The
 * generator is static state, so a test that compares or measures draws first seeds it, which makes
 * its outcome the same on each run and independent of test order. Raw bits are compared for the
 * seeding rules, while integer and float ranges are sampled thousands of times and judged by their
 * extremes, mean or bucket counts.
 */
#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

#include "engine/core/static_reset.h"

namespace engine {
namespace {

std::vector<std::uint64_t> Draw(int count) {
    std::vector<std::uint64_t> values;
    for (int i = 0; i < count; ++i) values.push_back(Random::NextBits());
    return values;
}

TEST(Random, SameSeedSameSequenceDifferentSeedDifferentSequence) {
    Random::Seed(7);
    const auto first = Draw(64);
    Random::Seed(7);
    EXPECT_EQ(Draw(64), first);
    Random::Seed(8);
    EXPECT_NE(Draw(64), first);
}

TEST(Random, WorldCreationResetsToTheDefaultSeed) {
    Random::Seed(Random::kDefaultSeed);
    const auto expected = Draw(16);
    Random::Seed(123);
    Draw(5);
    // Runs the registered resets directly, with no World built; the other seed and the five draws
    // make sure there is something to undo.
    StaticReset::RunAll();
    EXPECT_EQ(Draw(16), expected);
}

struct IntRangeCase {
    const char* name;
    int lo, hiExclusive;
};

// googletest finds this by argument-dependent lookup, so it must stay in the struct's namespace.
void PrintTo(const IntRangeCase& c, std::ostream* os) {
    *os << c.name;
}

class RandomIntRange : public ::testing::TestWithParam<IntRangeCase> {};

TEST_P(RandomIntRange, StaysInsideAndReachesBothEnds) {
    const auto [name, lo, hi] = GetParam();
    Random::Seed(1);
    bool sawLo = false, sawTop = false;
    for (int i = 0; i < 4000; ++i) {
        const int v = Random::Range(lo, hi);
        ASSERT_GE(v, lo);
        if (hi > lo) {
            ASSERT_LT(v, hi);
        }
        sawLo |= v == lo;
        // The top value is hi - 1, so 3 for {0, 4}. Empty and reversed ranges must give `lo` each
        // time.
        sawTop |= v == (hi > lo ? hi - 1 : lo);
    }
    // Widened first because INT_MAX - INT_MIN overflows int. 4000 draws cannot be expected to hit
    // both ends of a huge range.
    if (static_cast<long long>(hi) - lo <= 100) {
        EXPECT_TRUE(sawLo);
        EXPECT_TRUE(sawTop);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RandomIntRange,
                         ::testing::Values(IntRangeCase{"Small", 0, 4},
                                           IntRangeCase{"Negative", -3, 2},
                                           IntRangeCase{"Single", 5, 6},
                                           IntRangeCase{"Empty", 5, 5},
                                           IntRangeCase{"Reversed", 9, 2},
                                           IntRangeCase{"FullIntRange", INT_MIN, INT_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Random, IntRangeIsRoughlyUniform) {
    Random::Seed(99);
    std::array<int, 6> counts{};
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) ++counts[static_cast<std::size_t>(Random::Range(0, 6))];
    double chi2 = 0;
    // Each of the six buckets expects 60000 / 6 = 10000 draws.
    for (int c : counts) chi2 += (c - draws / 6.0) * (c - draws / 6.0) / (draws / 6.0);
    EXPECT_LT(chi2, 20.5) << "chi-square with 5 degrees of freedom, p < 0.001";
}

TEST(Random, FloatsStayInsideTheirRange) {
    Random::Seed(3);
    // Each extreme starts at the opposite end, so the first draw replaces it.
    float lowest = 1, highest = 0, sum = 0;
    for (int i = 0; i < 20000; ++i) {
        const float v = Random::Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        sum += v;
        const float r = Random::Range(2.5f, -1.0f);  // either order
        ASSERT_GE(r, -1.0f);
        ASSERT_LE(r, 2.5f);
    }
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
    EXPECT_NEAR(sum / 20000, 0.5f, 0.01f);
    EXPECT_EQ(Random::Range(4.0f, 4.0f), 4.0f);
}

}  // namespace
}  // namespace engine
