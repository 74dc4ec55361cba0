#include "platform/ar/vision/matcher.h"

#include <cstdint>
#include <cstring>

#if defined(__aarch64__)
#include <arm_neon.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::ar {
namespace {

constexpr int kKeep = NearestMatch::kNext + 1;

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

// The nearest rows of one query seen so far. Rows are offered in order; a row whose distance is
// not below Limit() changes nothing, so a caller may skip it unseen.
class Nearest {
  public:
    explicit Nearest(bool oneTarget) : oneTarget_(oneTarget) {
        for (int j = 0; j < kKeep; ++j) dist_[j] = 256, row_[j] = -1;
    }

    // Rows at this distance or more cannot change the result: they fill no slot, and they are
    // no nearer than the nearest row of another target (with one target there is none).
    int Limit() const {
        const int slot = dist_[kKeep - 1];
        return oneTarget_ || slot > other_ ? slot : other_;
    }

    void Offer(int d, int r, int target) {
        if (d >= other_ && d >= dist_[kKeep - 1]) return;
        if (d < dist_[0]) {
            if (target != bestTarget_) other_ = dist_[0];
            bestTarget_ = target;
        } else if (target != bestTarget_ && d < other_) {
            other_ = d;
        }
        if (d < dist_[kKeep - 1]) {
            int j = kKeep - 1;
            for (; j > 0 && dist_[j - 1] > d; --j) dist_[j] = dist_[j - 1], row_[j] = row_[j - 1];
            dist_[j] = d;
            row_[j] = r;
        }
    }

    // The parts of the limit, for a caller that looks at several rows at once: a row of the
    // nearest row's own target changes nothing unless it is nearer than the last slot.
    int Slot() const { return dist_[kKeep - 1]; }
    int Other() const { return other_; }
    int BestTarget() const { return bestTarget_; }

    NearestMatch Result() const {
        NearestMatch m;
        m.train = row_[0];
        m.distance = dist_[0];
        m.otherDistance = other_;
        for (int j = 0; j < NearestMatch::kNext; ++j)
            m.nextRows[j] = row_[j + 1], m.nextDistances[j] = dist_[j + 1];
        return m;
    }

  private:
    bool oneTarget_;
    int bestTarget_ = -1, other_ = 256;
    int dist_[kKeep], row_[kKeep];  // the nearest rows, nearest first
};

template <bool kHardware>
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("popcnt")))
#endif
void MatchAll(const std::vector<std::uint64_t>& q, int queries, const std::vector<std::uint64_t>& t,
              int rows, const std::vector<int>& rowTarget, bool oneTarget,
              std::vector<NearestMatch>& out) {
    for (int i = 0; i < queries; ++i) {
        const std::uint64_t* a = &q[std::size_t(i) * 4];
        Nearest nearest(oneTarget);
        for (int r = 0; r < rows; ++r) {
            const int d = Distance<kHardware>(a, &t[std::size_t(r) * 4]);
            if (d < nearest.Limit()) nearest.Offer(d, r, rowTarget[r]);
        }
        out[i] = nearest.Result();
    }
}

std::vector<std::uint64_t> Pack(const cv::Mat& m) {
    std::vector<std::uint64_t> out(std::size_t(m.rows) * 4);
    for (int r = 0; r < m.rows; ++r) std::memcpy(&out[std::size_t(r) * 4], m.ptr(r), 32);
    return out;
}

#if defined(__x86_64__)
// Eight train rows at a time: the train is stored by blocks of eight rows, word w of the eight
// side by side, so one 512-bit vector holds the same word of eight rows and four exclusive-ors
// and counts give eight distances. Rows that may change the result are then offered in order,
// one by one, exactly as the row-by-row loop would (the limits only fall within a block, and
// Offer itself ignores a row past them), so the results are the same.
std::vector<std::uint64_t> PackBlocks(const cv::Mat& m) {
    const int blocks = (m.rows + 7) / 8;
    std::vector<std::uint64_t> out(std::size_t(blocks) * 32, 0);
    for (int r = 0; r < m.rows; ++r) {
        std::uint64_t words[4];
        std::memcpy(words, m.ptr(r), 32);
        for (int w = 0; w < 4; ++w) out[std::size_t(r / 8) * 32 + w * 8 + r % 8] = words[w];
    }
    return out;
}

__attribute__((target("avx512f,avx512vl,avx512vpopcntdq"))) void MatchBlocks(
    const std::vector<std::uint64_t>& q, int queries, const std::vector<std::uint64_t>& t, int rows,
    const std::vector<int>& rowTarget, std::vector<NearestMatch>& out) {
    const int blocks = (rows + 7) / 8;
    const __mmask8 lastLanes = rows % 8 ? __mmask8((1u << (rows % 8)) - 1) : __mmask8(0xff);
    std::vector<std::int32_t> targets(std::size_t(blocks) * 8, -1);
    for (int r = 0; r < rows; ++r) targets[r] = rowTarget[r];
    alignas(64) std::int64_t d[8];
    for (int i = 0; i < queries; ++i) {
        const std::uint64_t* a = &q[std::size_t(i) * 4];
        const __m512i a0 = _mm512_set1_epi64(std::int64_t(a[0]));
        const __m512i a1 = _mm512_set1_epi64(std::int64_t(a[1]));
        const __m512i a2 = _mm512_set1_epi64(std::int64_t(a[2]));
        const __m512i a3 = _mm512_set1_epi64(std::int64_t(a[3]));
        Nearest nearest(false);
        // A row can change the result only when nearer than the last slot, or nearer than the
        // nearest row of another target while of another target than the nearest row.
        __m512i slot = _mm512_set1_epi64(nearest.Slot()),
                other = _mm512_set1_epi64(nearest.Other());
        __m256i best = _mm256_set1_epi32(nearest.BestTarget());
        for (int b = 0; b < blocks; ++b) {
            const std::uint64_t* block = &t[std::size_t(b) * 32];
            const __m512i c0 = _mm512_popcnt_epi64(_mm512_xor_si512(a0, _mm512_loadu_si512(block)));
            const __m512i c1 =
                _mm512_popcnt_epi64(_mm512_xor_si512(a1, _mm512_loadu_si512(block + 8)));
            const __m512i c2 =
                _mm512_popcnt_epi64(_mm512_xor_si512(a2, _mm512_loadu_si512(block + 16)));
            const __m512i c3 =
                _mm512_popcnt_epi64(_mm512_xor_si512(a3, _mm512_loadu_si512(block + 24)));
            const __m512i sum =
                _mm512_add_epi64(_mm512_add_epi64(c0, c1), _mm512_add_epi64(c2, c3));
            const __mmask8 otherTarget = _mm256_cmpneq_epi32_mask(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&targets[std::size_t(b) * 8])),
                best);
            unsigned lanes = _mm512_cmplt_epi64_mask(sum, slot) |
                             _mm512_mask_cmplt_epi64_mask(otherTarget, sum, other);
            if (b == blocks - 1) lanes &= lastLanes;
            if (!lanes) continue;
            _mm512_store_si512(d, sum);
            for (; lanes; lanes &= lanes - 1) {
                const int lane = __builtin_ctz(lanes), r = b * 8 + lane;
                nearest.Offer(int(d[lane]), r, rowTarget[r]);
            }
            slot = _mm512_set1_epi64(nearest.Slot());
            other = _mm512_set1_epi64(nearest.Other());
            best = _mm256_set1_epi32(nearest.BestTarget());
        }
        out[i] = nearest.Result();
    }
}

bool HasVectorCount() {
    static const bool has = __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512vl") &&
                            __builtin_cpu_supports("avx512vpopcntdq");
    return has;
}
#endif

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
                                       const std::vector<int>& rowTarget, MatchKernel kernel) {
    std::vector<NearestMatch> out(query.rows);
    if (query.empty() || train.empty() || query.cols != 32 || train.cols != 32 ||
        int(rowTarget.size()) != train.rows)
        return out;
    bool oneTarget = true;
    for (const int t : rowTarget) oneTarget = oneTarget && t == rowTarget[0];
    const auto q = Pack(query);
#if defined(__x86_64__)
    if (kernel == MatchKernel::Fastest && HasVectorCount()) {
        MatchBlocks(q, query.rows, PackBlocks(train), train.rows, rowTarget, out);
        return out;
    }
#endif
    const auto t = Pack(train);
    if (kernel != MatchKernel::Portable && HasPopcount())
        MatchAll<true>(q, query.rows, t, train.rows, rowTarget, oneTarget, out);
    else
        MatchAll<false>(q, query.rows, t, train.rows, rowTarget, oneTarget, out);
    return out;
}

std::vector<NearestMatch> MatchNearest(const cv::Mat& query, const cv::Mat& train,
                                       const std::vector<int>& rowTarget) {
    return MatchNearest(query, train, rowTarget, MatchKernel::Fastest);
}

}  // namespace platform::ar
