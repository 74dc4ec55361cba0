#include "platform/ar/vision/matcher.h"

#include <cstdint>
#include <cstring>

namespace platform::ar {
namespace {

template <bool kHardware>
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("popcnt")))
#endif
int Distance(const std::uint64_t* a, const std::uint64_t* b) {
    if constexpr (kHardware) {
        return __builtin_popcountll(a[0] ^ b[0]) + __builtin_popcountll(a[1] ^ b[1]) +
               __builtin_popcountll(a[2] ^ b[2]) + __builtin_popcountll(a[3] ^ b[3]);
    } else {
        int d = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint64_t x = a[i] ^ b[i];
            x = x - ((x >> 1) & 0x5555555555555555ull);
            x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
            x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
            d += int((x * 0x0101010101010101ull) >> 56);
        }
        return d;
    }
}

template <bool kHardware>
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("popcnt")))
#endif
void MatchAll(const std::vector<std::uint64_t>& q, int queries, const std::vector<std::uint64_t>& t, int rows,
              const std::vector<int>& rowTarget, std::vector<NearestMatch>& out) {
    for (int i = 0; i < queries; ++i) {
        const std::uint64_t* a = &q[std::size_t(i) * 4];
        int best = 256, bestRow = -1, bestTarget = -1, other = 256;
        for (int r = 0; r < rows; ++r) {
            const int d = Distance<kHardware>(a, &t[std::size_t(r) * 4]);
            if (d >= other) continue;  // cannot improve either slot
            const int target = rowTarget[r];
            if (d < best) {
                if (target != bestTarget) other = best;
                best = d;
                bestRow = r;
                bestTarget = target;
            } else if (target != bestTarget) {
                other = d;
            }
        }
        out[i] = {bestRow, best, other};
    }
}

std::vector<std::uint64_t> Pack(const cv::Mat& m) {
    std::vector<std::uint64_t> out(std::size_t(m.rows) * 4);
    for (int r = 0; r < m.rows; ++r) std::memcpy(&out[std::size_t(r) * 4], m.ptr(r), 32);
    return out;
}

bool HasPopcount() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("popcnt");
    return has;
#else
    return false;
#endif
}

}  // namespace

std::vector<NearestMatch> MatchNearest(const cv::Mat& query, const cv::Mat& train, const std::vector<int>& rowTarget) {
    std::vector<NearestMatch> out(query.rows);
    if (query.empty() || train.empty() || query.cols != 32 || train.cols != 32 ||
        int(rowTarget.size()) != train.rows)
        return out;
    const auto q = Pack(query), t = Pack(train);
    if (HasPopcount()) MatchAll<true>(q, query.rows, t, train.rows, rowTarget, out);
    else MatchAll<false>(q, query.rows, t, train.rows, rowTarget, out);
    return out;
}

}  // namespace platform::ar
