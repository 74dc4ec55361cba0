#include "platform/ar/vision/matcher.h"

#include <cstdint>
#include <cstring>

#if defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace platform::ar {
namespace {

template <bool kHardware>
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("popcnt")))
#endif
int Distance(const std::uint64_t* a, const std::uint64_t* b) {
    if constexpr (kHardware) {
#if defined(__aarch64__)
        // Every aarch64 core has NEON: one byte-wise count over the 32 bytes, summed widening
        // (the distance reaches 256, past a byte).
        const auto* pa = reinterpret_cast<const std::uint8_t*>(a);
        const auto* pb = reinterpret_cast<const std::uint8_t*>(b);
        const uint8x16_t lo = vcntq_u8(veorq_u8(vld1q_u8(pa), vld1q_u8(pb)));
        const uint8x16_t hi = vcntq_u8(veorq_u8(vld1q_u8(pa + 16), vld1q_u8(pb + 16)));
        return int(vaddlvq_u8(lo) + vaddlvq_u8(hi));
#else
        return __builtin_popcountll(a[0] ^ b[0]) + __builtin_popcountll(a[1] ^ b[1]) +
               __builtin_popcountll(a[2] ^ b[2]) + __builtin_popcountll(a[3] ^ b[3]);
#endif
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
    constexpr int kKeep = NearestMatch::kNext + 1;
    for (int i = 0; i < queries; ++i) {
        const std::uint64_t* a = &q[std::size_t(i) * 4];
        int bestTarget = -1, other = 256;
        int dist[kKeep], row[kKeep];  // the nearest rows, nearest first
        for (int j = 0; j < kKeep; ++j) dist[j] = 256, row[j] = -1;
        for (int r = 0; r < rows; ++r) {
            const int d = Distance<kHardware>(a, &t[std::size_t(r) * 4]);
            if (d >= other && d >= dist[kKeep - 1]) continue;  // cannot improve any slot
            const int target = rowTarget[r];
            if (d < dist[0]) {
                if (target != bestTarget) other = dist[0];
                bestTarget = target;
            } else if (target != bestTarget && d < other) {
                other = d;
            }
            if (d < dist[kKeep - 1]) {
                int j = kKeep - 1;
                for (; j > 0 && dist[j - 1] > d; --j) dist[j] = dist[j - 1], row[j] = row[j - 1];
                dist[j] = d;
                row[j] = r;
            }
        }
        NearestMatch m;
        m.train = row[0];
        m.distance = dist[0];
        m.otherDistance = other;
        for (int j = 0; j < NearestMatch::kNext; ++j)
            m.nextRows[j] = row[j + 1], m.nextDistances[j] = dist[j + 1];
        out[i] = m;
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
#elif defined(__aarch64__)
    return true;
#else
    return false;
#endif
}

}  // namespace

std::vector<NearestMatch> MatchNearest(const cv::Mat& query, const cv::Mat& train,
                                       const std::vector<int>& rowTarget) {
    std::vector<NearestMatch> out(query.rows);
    if (query.empty() || train.empty() || query.cols != 32 || train.cols != 32 ||
        int(rowTarget.size()) != train.rows)
        return out;
    const auto q = Pack(query), t = Pack(train);
    if (HasPopcount())
        MatchAll<true>(q, query.rows, t, train.rows, rowTarget, out);
    else
        MatchAll<false>(q, query.rows, t, train.rows, rowTarget, out);
    return out;
}

}  // namespace platform::ar
