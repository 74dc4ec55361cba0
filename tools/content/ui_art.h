#pragma once
// The app's UI pictures, drawn: white nine-slice rounded shapes (one 16 px radius) that the
// scene tints with the palette, white icons, the scanning frame, the brand mark, the map and its
// four place cards, the walkthrough's picture and the fire particle's glow. BGRA, antialiased.
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace tools::content {

struct NamedPicture {
    std::string path;  // resource path without extension, e.g. "ui/round16"
    cv::Mat bgra;
};

// Every picture, in a fixed order; the same pixels every run.
std::vector<NamedPicture> UiPictures();

}  // namespace tools::content
