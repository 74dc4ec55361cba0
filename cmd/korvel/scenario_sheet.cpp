// The contact sheet of a scenario run (see WriteContactSheet in scenario_runner.h): the brand's
// Cellar background, Parchment captions, Vine gold step names.
#include <algorithm>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "cmd/korvel/scenario_runner.h"
#include "platform/ar/vision/image_file.h"

namespace korvel::cli {
namespace {

// OpenCV takes the channels as blue, green, red, so each triple reads backwards from web notation:
// this one is #1E1416 and the Vine gold is #C8A25A.
const cv::Scalar kCellar(0x16, 0x14, 0x1E);  // BGR
const cv::Scalar kParchment(0xDB, 0xEA, 0xF3);
const cv::Scalar kVineGold(0x5A, 0xA2, 0xC8);
constexpr int kColumns = 6;
constexpr int kGap = 16;
constexpr int kCaptionLines = 3;
constexpr int kLineHeight = 17;
constexpr int kTitleHeight = 44;
constexpr double kFontScale = 0.42;

// `text` cut to fit `width` pixels, with "..." when cut.
std::string Fit(std::string text, int width, double scale = kFontScale) {
    int base = 0;
    // Each pass drops four characters and adds three dots, so the text gets one character shorter
    // and the old dots go with it: "abcdefgh", "abcd...", "abc...".
    while (!text.empty() &&
           cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, scale, 1, &base).width > width) {
        text.resize(text.size() > 4 ? text.size() - 4 : 0);
        text += "...";
        // With only the dots left, another pass would rebuild the same "..." for ever, so a width
        // too small even for them gives an empty text.
        if (text.size() <= 3) return {};
    }
    return text;
}

}  // namespace

bool WriteContactSheet(const std::vector<ShotRecord>& shots, const std::string& title,
                       const std::filesystem::path& file, std::string& error) {
    std::vector<cv::Mat> thumbs;
    int cellW = 0, cellH = 0;
    for (const ShotRecord& s : shots) {
        cv::Mat image = platform::ar::ReadImageFile(s.file.string());
        if (image.empty()) {
            error = "contact sheet: " + s.file.string() + " cannot be read";
            return false;
        }
        cv::Mat thumb;
        // INTER_AREA averages the source pixels, which keeps a quarter-size picture free of moiré.
        // The cell takes the largest thumbnail, so shots of different sizes share one grid.
        cv::resize(image, thumb, cv::Size(image.cols / 4, image.rows / 4), 0, 0, cv::INTER_AREA);
        cellW = std::max(cellW, thumb.cols);
        cellH = std::max(cellH, thumb.rows);
        thumbs.push_back(thumb);
    }
    if (thumbs.empty()) {
        error = "contact sheet: no screenshots";
        return false;
    }
    const int columns = std::min<int>(kColumns, int(thumbs.size()));
    // Rounds up: 14 shots give 6 columns and (14 + 5) / 6 = 3 rows, while 4 shots give one row of
    // 4.
    const int rows = (int(thumbs.size()) + columns - 1) / columns;
    const int cellTotalH = cellH + kCaptionLines * kLineHeight + 8;
    const int width = kGap + columns * (cellW + kGap);
    // The title wraps at its wide gaps when the sheet is narrow.
    std::vector<std::string> titleLines{""};
    int base = 0;
    for (std::size_t start = 0; start < title.size();) {
        std::size_t gap = title.find("   ", start);
        const std::string part = title.substr(start, gap == std::string::npos ? gap : gap - start);
        const std::string joined =
            titleLines.back().empty() ? part : titleLines.back() + "   " + part;
        // An empty line takes its part even when that is too wide, since a new line would not
        // help; Fit cuts it when it is drawn.
        if (cv::getTextSize(joined, cv::FONT_HERSHEY_SIMPLEX, 0.6, 1, &base).width <=
                width - 2 * kGap ||
            titleLines.back().empty())
            titleLines.back() = joined;
        else
            titleLines.push_back(part);
        if (gap == std::string::npos) break;
        start = gap + 3;
    }
    // kTitleHeight already covers the first title line, so two lines take 44 + 24 = 68 pixels.
    const int titleHeight = kTitleHeight + 24 * (int(titleLines.size()) - 1);
    cv::Mat sheet(titleHeight + rows * (cellTotalH + kGap) + kGap, width, CV_8UC3, kCellar);
    for (std::size_t l = 0; l < titleLines.size(); ++l)
        cv::putText(sheet, Fit(titleLines[l], width - 2 * kGap, 0.6), {kGap, 28 + 24 * int(l)},
                    cv::FONT_HERSHEY_SIMPLEX, 0.6, kParchment, 1, cv::LINE_AA);
    for (std::size_t i = 0; i < thumbs.size(); ++i) {
        const int col = int(i) % columns, row = int(i) / columns;
        const int x = kGap + col * (cellW + kGap);
        const int y = titleHeight + kGap + row * (cellTotalH + kGap);
        // The rectangle is a view into the sheet's pixels. It has the thumbnail's own size, so
        // that copyTo fills it in place instead of allocating a new image.
        thumbs[i].copyTo(sheet(cv::Rect(x, y, thumbs[i].cols, thumbs[i].rows)));
        // Shots and thumbnails share their index because an unreadable image ends the function
        // before this loop.
        const ShotRecord& s = shots[i];
        char when[64];
        std::snprintf(when, sizeof when, "frame %lld, %.2f s", s.frame, s.seconds);
        const std::string lines[kCaptionLines] = {std::to_string(i + 1) + ". " + s.name, when,
                                                  s.events.empty() ? "-" : s.events};
        for (int l = 0; l < kCaptionLines; ++l) {
            // putText takes the baseline, not the top: the captions sit 16, 33 and 50 pixels below
            // the cell's picture area, within the 59 reserved by cellTotalH.
            cv::putText(sheet, Fit(lines[l], cellW), {x, y + cellH + 16 + l * kLineHeight},
                        cv::FONT_HERSHEY_SIMPLEX, kFontScale, l == 0 ? kVineGold : kParchment, 1,
                        cv::LINE_AA);
        }
    }
    // A failed write may come back as false or as an OpenCV exception; both end as false with the
    // error set.
    try {
        if (!platform::ar::WriteImageFile(file.string(), sheet)) {
            error = "contact sheet: " + file.string() + " cannot be written";
            return false;
        }
    } catch (const cv::Exception& e) {
        error = "contact sheet: " + file.string() + ": " + e.what();
        return false;
    }
    return true;
}

}  // namespace korvel::cli
