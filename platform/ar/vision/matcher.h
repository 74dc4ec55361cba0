#pragma once
// Brute-force matching of 32-byte binary descriptors with a hardware popcount where the CPU has
// one. For each query it keeps the nearest train row and the nearest row of any *other* target,
// so the ratio test tells labels apart without penalising a target's own repeated views, and the
// next few nearest rows, so a ratio test within one target can skip the rows of the same place.
#include <array>
#include <opencv2/core.hpp>
#include <vector>

namespace platform::ar {

struct NearestMatch {
    int train = -1;           // nearest train row
    int distance = 256;       // its Hamming distance
    int otherDistance = 256;  // nearest distance among rows of other targets
    static constexpr int kNext = 3;
    std::array<int, kNext> nextRows{-1, -1,
                                    -1};  // the next nearest rows of any target, nearest first
    std::array<int, kNext> nextDistances{256, 256, 256};
};

// How the distances are computed; every kernel gives the same matches. `Fastest` takes eight
// rows at once where the CPU counts bits in 512-bit vectors, else one row at a time with the
// hardware popcount; `Portable` counts bits in plain arithmetic (for checking the others).
enum class MatchKernel { Fastest, RowByRow, Portable };

// `rowTarget[i]` is the target of train row i (all zeros for a single target).
std::vector<NearestMatch> MatchNearest(const cv::Mat& query, const cv::Mat& train,
                                       const std::vector<int>& rowTarget, MatchKernel kernel);
std::vector<NearestMatch> MatchNearest(const cv::Mat& query, const cv::Mat& train,
                                       const std::vector<int>& rowTarget);

}  // namespace platform::ar
