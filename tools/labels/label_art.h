#pragma once
// Procedural label art for the eight wines: deterministic, feature-rich images (lettering,
// ornaments, emblems, patterns) that stand in for the real label artwork in data sets, synthetic
// camera sequences, tests and benchmarks. The same key always gives the same pixels.
#include <cstdint>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace tools::labels {

struct Wine {
    std::string key;          // e.g. "merlot"
    std::string displayName;  // e.g. "Merlot"
    std::string fullTarget;   // target name of the full label, e.g. "merlot-full"
    std::string smallTarget;  // target name of the small label, empty when the wine has none
};

// The eight wines, in a fixed order.
const std::vector<Wine>& Wines();
// Looks a wine up by key or by one of its target names; null when unknown.
const Wine* FindWine(const std::string& keyOrTarget);

inline constexpr int kLabelWidth = 560;
inline constexpr int kLabelHeight = 640;

// The full label of a wine (kLabelWidth x kLabelHeight, BGR).
cv::Mat FullLabel(const Wine& wine);
// The small label of a wine: a neck label with the same colours and emblem (square, BGR).
cv::Mat SmallLabel(const Wine& wine);
// Any label from a name and a seed (for extra targets in tests).
cv::Mat MakeLabel(const std::string& title, std::uint32_t seed, cv::Size size);

}  // namespace tools::labels
