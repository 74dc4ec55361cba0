/*
 * Renders one moving label and stamps each frame with a number that can be read back from the
 * pixels. Read renders the frame, draws the number and stores the frame's truth under it in a
 * global list; ReadStamp recovers the number from a picture and StampedTruth looks up the truth.
 * Labels offered while running are parked under a mutex and taken over by the next Read, so the
 * renderer is replaced between frames.
 */
#include "platform/ar/vision/stamped_source.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <utility>

#include "platform/ar/vision/image_file.h"
#include "platform/ar/vision/synthetic.h"

namespace platform::ar {
namespace {

// The band: the top sixteenth of the image, over the middle quarter of its width (so that it
// stays in view when a portrait screen crops a landscape picture), in kStampBits + 2 cells: a
// white start cell, the bits (least significant first, white for 1), a black end cell.
constexpr int kCells = kStampBits + 2;

// At 640x480 the band starts at x = 240 and is 160 wide and 30 high, which gives 16 cells of 10
// pixels. The lower limits keep at least one pixel per cell and one row.
cv::Rect BandOf(const cv::Size& size) {
    const int x0 = size.width * 3 / 8, x1 = size.width * 5 / 8;
    return {x0, 0, std::max(x1 - x0, kCells), std::max(size.height / 16, 1)};
}

// Works in half cells so that edges and centres share one formula: in a band at 240 of width 160,
// cell 3 has its left edge at 240 + 160 * 6 / 32 = 270 and its centre at 275.
int CellX(const cv::Rect& band, int cell, bool centre) {
    return band.x + (band.width * (2 * cell + (centre ? 1 : 0))) / (2 * kCells);
}

// The plain mean of the first three channels does not depend on their order, and a fourth one is
// ignored.
double Luma(const cv::Mat& image, int x, int y) {
    const std::uint8_t* p = image.ptr<std::uint8_t>(y) + std::size_t(x) * image.channels();
    return (double(p[0]) + p[1] + p[2]) / 3.0;
}

std::mutex gTruthMutex;
std::deque<std::pair<int, FrameTruth>> gTruths;  // the most recent frames, oldest first
constexpr std::size_t kKept = 512;

void KeepTruth(int number, FrameTruth truth) {
    std::lock_guard lock(gTruthMutex);
    gTruths.emplace_back(number, std::move(truth));
    // One entry goes in per call, so dropping one is enough to hold the limit.
    if (gTruths.size() > kKept) gTruths.pop_front();
}

// The label jumps sideways every frame through five places (steps of 1.5 % of the width, 3 or
// 4.5 % a frame) while it moves up and down at an even pace (2.5 % of the height a frame, 12
// frames each way): the pose of a frame differs from both of its neighbours', and no pose comes
// back within 9 frames.
SyntheticScript StampScript() {
    SyntheticScript script;
    script.name = "stamped";
    script.frames = 1 << 30;
    script.labels = 1;
    script.shot = [](int index, int) {
        static constexpr int kPlaces[5] = {0, 2, -1, 1, -2};
        // The height runs from 0.4 at phase 0 to 0.7 at phase 12 and back. Indexes 7 and 17 are
        // the closest kind of repeat: the same place (-1) and the same height (0.575), ten frames
        // apart.
        const int phase = index % 24;
        Shot s;
        s.coverage = 0.2;
        s.cx = 0.5 + 0.015 * kPlaces[index % 5];
        s.cy = 0.4 + 0.025 * (phase < 12 ? phase : 24 - phase);
        return s;
    };
    return script;
}

class StampedSource : public CameraSource {
  public:
    StampedSource(std::string wanted, std::vector<LabelArt> labels, cv::Size size)
        : wanted_(std::move(wanted)), size_(size) {
        description_ = "stamped:" + wanted_;
        Choose(labels);
    }
    bool Open(std::string& error) override {
        if (!label_.name.empty() && !Prepare(error)) return false;
        // Without a label the renderer gets an empty list and shows the surroundings alone.
        if (!renderer_)
            renderer_ =
                std::make_unique<SyntheticRenderer>(StampScript(), std::vector<LabelArt>{}, size_);
        return true;
    }
    void OfferLabels(const std::vector<LabelArt>& labels) override {
        std::lock_guard lock(offerMutex_);
        offered_ = labels;
        hasOffer_ = true;
    }
    bool Read(Frame& frame) override {
        {
            std::lock_guard lock(offerMutex_);
            // The first label that matches is kept for good. If its image cannot be read, label_
            // is emptied again so that a later offer gets another try, and the old renderer goes
            // on.
            if (hasOffer_ && label_.name.empty() && Choose(offered_)) {
                std::string error;
                if (!Prepare(error)) label_ = {};
            }
            hasOffer_ = false;
        }
        frame = renderer_->Render(index_++);
        // Counts 1 to 16383 and then 1 again (16383 % 16383 + 1). It skips 0, which ReadStamp
        // returns for a picture without a stamp.
        number_ = number_ % ((1 << kStampBits) - 1) + 1;
        frame.index = number_;
        DrawStamp(frame.image, number_);
        KeepTruth(number_, frame.truth ? *frame.truth : FrameTruth{});
        return true;
    }
    Intrinsics intrinsics() const override {
        // The field of view has to equal the one SyntheticRenderer uses, or poses computed with it
        // would not agree with the stored truth.
        Intrinsics k = Intrinsics::FromFieldOfView(size_.width, size_.height, 60.0);
        k.calibrated = true;
        return k;
    }
    bool SetFocusMode(FocusMode) override { return true; }

  private:
    bool Choose(const std::vector<LabelArt>& labels) {
        for (const auto& l : labels)
            if (l.name == wanted_) {
                label_ = l;
                return true;
            }
        return false;
    }
    bool Prepare(std::string& error) {
        if (label_.image.empty()) label_.image = ReadImageFile(label_.imagePath);
        if (label_.image.empty()) {
            error =
                "label image '" + label_.imagePath + "' of '" + label_.name + "' cannot be read";
            return false;
        }
        renderer_ = std::make_unique<SyntheticRenderer>(StampScript(), std::vector{label_}, size_);
        return true;
    }

    std::string wanted_;
    cv::Size size_;
    LabelArt label_;
    std::unique_ptr<SyntheticRenderer> renderer_;
    int index_ = 0;
    int number_ = 0;
    std::mutex offerMutex_;
    std::vector<LabelArt> offered_;
    bool hasOffer_ = false;
};

}  // namespace

void DrawStamp(cv::Mat& image, int number) {
    const cv::Rect band = BandOf(image.size());
    for (int cell = 0; cell < kCells; ++cell) {
        // Cell 0 is the white start and the last cell stays black. Number 5 (binary 101) makes
        // cells 1 and 3 white.
        const bool white = cell == 0 || (cell < kCells - 1 && (number >> (cell - 1)) & 1);
        // A cell ends where the next one begins, so integer rounding leaves no gap between them.
        const int x0 = CellX(band, cell, false), x1 = CellX(band, cell + 1, false);
        cv::rectangle(image, cv::Rect(x0, band.y, x1 - x0, band.height),
                      white ? cv::Scalar(255, 255, 255, 255) : cv::Scalar(0, 0, 0, 255),
                      cv::FILLED);
    }
}

int ReadStamp(const cv::Mat& image) {
    if (image.empty() || image.depth() != CV_8U || image.channels() < 3) return 0;
    const cv::Rect band = BandOf(image.size());
    // Samples lie in the middle of the cells, as far as possible from edges that scaling has
    // smeared.
    const int y = band.y + band.height / 2;
    const double start = Luma(image, CellX(band, 0, true), y);
    const double end = Luma(image, CellX(band, kCells - 1, true), y);
    if (start - end < 96) return 0;  // no band: a picture without a stamp
    // The picture's own white and black cells set the threshold, so an even change of brightness
    // or contrast does not alter the bits.
    const double threshold = (start + end) / 2;
    int number = 0;
    for (int bit = 0; bit < kStampBits; ++bit)
        if (Luma(image, CellX(band, bit + 1, true), y) > threshold) number |= 1 << bit;
    return number;
}

bool StampedTruth(int number, FrameTruth& out) {
    std::lock_guard lock(gTruthMutex);
    // Searches from the newest entry: after a wrap or a second source the same number can be
    // listed twice, and the latest frame counts.
    for (auto it = gTruths.rbegin(); it != gTruths.rend(); ++it)
        if (it->first == number) {
            out = it->second;
            return true;
        }
    return false;
}

std::unique_ptr<CameraSource> MakeStampedSource(const std::string& name,
                                                const std::vector<LabelArt>& labels,
                                                std::string& error) {
    std::string label = name;
    cv::Size size(640, 480);
    if (const auto at = label.find('@'); at != std::string::npos) {
        int w = 0, h = 0;
        char x = 0;
        const std::string dims = label.substr(at + 1);
        if (std::sscanf(dims.c_str(), "%d%c%d", &w, &x, &h) != 3 || x != 'x' || w < 64 || h < 64 ||
            w > 4096 || h > 4096) {
            error = "bad frame size '" + dims + "' in stamped:" + name + " (expected WIDTHxHEIGHT)";
            return nullptr;
        }
        size = {w, h};
        label = label.substr(0, at);
    }
    if (label.empty()) {
        error = "stamped:" + name + " names no label";
        return nullptr;
    }
    // The label need not be among `labels` yet: Read picks it up from a later offer.
    return std::make_unique<StampedSource>(label, labels, size);
}

}  // namespace platform::ar
