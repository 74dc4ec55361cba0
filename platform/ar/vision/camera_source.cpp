/*
 * Turns a source string into a camera source object and works out the intrinsics of its frames.
 * MakeCameraSource parses and constructs; the two classes here touch their device or files in
 * Open, which has to succeed before Read can deliver. Read stamps each frame with an index and a
 * time and records the image size, which intrinsics() combines with the calibration held by the
 * base class. LoadCalibration gets such a calibration from a JSON file, and IntrinsicsFor chooses
 * between it, a scaled copy and a default.
 */
#include "platform/ar/vision/camera_source.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>

#include "platform/ar/vision/image_file.h"
#include "platform/ar/vision/stamped_source.h"
#include "platform/ar/vision/synthetic.h"
#include "platform/ar/vision/video_capture.h"

namespace platform::ar {
namespace fs = std::filesystem;
namespace {

bool IsImageFile(const fs::path& p) {
    std::string ext = p.extension().string();
    // std::tolower is undefined for negative values, hence the unsigned char parameter. With the
    // case folded, "A.JPG" is accepted just as "a.jpg" is.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp";
}

// Webcams and video files through FFmpeg.
class CaptureSource : public CameraSource {
  public:
    // An empty path is what marks a webcam: the other methods test path_ to tell the two cases
    // apart, and with a path set device_ is not used.
    CaptureSource(int device, std::string path) : device_(device), path_(std::move(path)) {
        description_ = path_.empty() ? "webcam:" + std::to_string(device_) : "file:" + path_;
    }
    bool Open(std::string& error) override {
        if (!path_.empty()) {
            // The error_code overload gives false instead of throwing when the lookup fails.
            // Testing first lets the message tell a missing file from one that exists but cannot
            // be opened.
            std::error_code ec;
            if (!fs::is_regular_file(path_, ec)) {
                error = "video file '" + path_ + "' not found";
                return false;
            }
        }
        std::string why;
        const bool opened =
            path_.empty() ? capture_.OpenWebcam(device_, why) : capture_.OpenFile(path_, why);
        if (!opened) {
            error = path_.empty() ? "webcam " + std::to_string(device_) + " cannot be opened"
                                  : "video file '" + path_ + "' cannot be opened";
            if (!why.empty()) error += " (" + why + ")";
            return false;
        }
        // Started only once the capture is open, so the time spent opening is not counted in the
        // frame times.
        start_ = std::chrono::steady_clock::now();
        return true;
    }
    bool Read(Frame& frame) override {
        cv::Mat image;
        // A closed capture, a failed read and an empty image all look like the end of the source
        // to the caller.
        if (!capture_.IsOpen() || !capture_.Read(image) || image.empty()) return false;
        frame.image = image;
        frame.index = index_++;
        // This is the moment the frame was read, not its position in a video: a file read faster
        // than its frame rate gets times that lie closer together.
        frame.timeSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        frame.truth.reset();
        size_ = image.size();
        return true;
    }
    void Close() override { capture_.Close(); }
    Intrinsics intrinsics() const override {
        return IntrinsicsFor(size_.width, size_.height, calibration_);
    }
    bool SetFocusMode(FocusMode mode) override {
        if (!path_.empty() || !capture_.IsOpen()) return false;
        // Continuous autofocus on; a trigger is a fresh autofocus request (off, then on again).
        switch (mode) {
            case FocusMode::ContinuousAuto:
                return capture_.SetAutofocus(true);
            case FocusMode::TriggerAuto:
                // The result of switching off is ignored; only switching back on decides whether
                // the trigger counts as accepted.
                capture_.SetAutofocus(false);
                return capture_.SetAutofocus(true);
            // Normal, Infinity and Macro all end here: autofocus is switched off and no lens
            // position is set.
            default:
                return capture_.SetAutofocus(false);
        }
    }
    bool IsLive() const override { return path_.empty(); }

  private:
    int device_;
    std::string path_;
    VideoCapture capture_;
    // Stands in until the first Read stores the real size, so intrinsics() called earlier
    // describes a 640x480 frame.
    cv::Size size_{640, 480};
    int index_ = 0;
    std::chrono::steady_clock::time_point start_;
};

// A folder of images in name order, or one still image repeated.
class ImageSource : public CameraSource {
  public:
    ImageSource(std::string path, bool still) : path_(std::move(path)), still_(still) {
        description_ = (still_ ? "still:" : "images:") + path_;
    }
    bool Open(std::string& error) override {
        std::error_code ec;
        files_.clear();
        if (still_) {
            // The still is decoded once here and kept, so Read does no file access in this mode.
            cached_ = ReadImageFile(path_);
            if (cached_.empty()) {
                error = "still image '" + path_ + "' cannot be read";
                return false;
            }
            return true;
        }
        if (!fs::is_directory(path_, ec)) {
            error = "image folder '" + path_ + "' not found";
            return false;
        }
        for (const auto& entry : fs::directory_iterator(path_, ec))
            if (entry.is_regular_file() && IsImageFile(entry.path()))
                files_.push_back(entry.path().string());
        // Directory iteration has no defined order, so the names are sorted. The comparison is by
        // character: "img10.png" comes before "img2.png" unless the numbers are zero-padded.
        std::sort(files_.begin(), files_.end());
        if (files_.empty()) {
            error = "image folder '" + path_ + "' has no PNG or JPEG images";
            return false;
        }
        return true;
    }
    bool Read(Frame& frame) override {
        cv::Mat image;
        // Assigning a cv::Mat shares its pixels, so each still frame refers to the buffer of
        // cached_; code that draws into a frame would alter the following ones too.
        if (still_)
            image = cached_;
        else {
            // An unreadable image ends the sequence (the tracker then reports no pose).
            if (next_ >= files_.size()) return false;
            image = ReadImageFile(files_[next_]);
            if (image.empty()) return false;
        }
        if (image.empty()) return false;
        frame.image = image;
        frame.index = int(next_++);
        // Time follows from the index at a nominal 30 frames per second, whatever the reading
        // speed: frame 45 is at 1.5 s.
        frame.timeSeconds = frame.index / 30.0;
        frame.truth.reset();
        size_ = image.size();
        return true;
    }
    Intrinsics intrinsics() const override {
        return IntrinsicsFor(size_.width, size_.height, calibration_);
    }

  private:
    std::string path_;
    bool still_;
    std::vector<std::string> files_;
    cv::Mat cached_;
    // Both the position in files_ and the next frame index; for a still it only counts frames,
    // without an end.
    std::size_t next_ = 0;
    cv::Size size_{640, 480};
};

}  // namespace

const char* FocusModeName(FocusMode mode) {
    switch (mode) {
        case FocusMode::Normal:
            return "normal";
        case FocusMode::TriggerAuto:
            return "trigger autofocus";
        case FocusMode::ContinuousAuto:
            return "continuous autofocus";
        case FocusMode::Infinity:
            return "infinity";
        case FocusMode::Macro:
            return "macro";
    }
    return "unknown";
}

std::unique_ptr<CameraSource> MakeCameraSource(const std::string& spec,
                                               const std::vector<LabelArt>& labels,
                                               std::string& error) {
    // Only the first colon splits, so a path may hold more of them: "file:C:/a.mp4" gives kind
    // "file" and arg "C:/a.mp4". Without a colon, npos makes the whole string the kind.
    const auto colon = spec.find(':');
    const std::string kind = spec.substr(0, colon);
    const std::string arg = colon == std::string::npos ? "" : spec.substr(colon + 1);
    if (kind == "webcam") {
        int device = 0;
        if (!arg.empty()) {
            std::size_t used = 0;
            try {
                device = std::stoi(arg, &used);
            } catch (...) {
                used = 0;
            }
            // std::stoi stops at the first character it cannot use, so the whole argument must
            // have been consumed: "1x" gives device 1 but used 1 of 2 and is refused. Text without
            // a number throws, which leaves used at 0.
            if (used != arg.size() || device < 0) {
                error = "bad webcam number '" + arg + "' in camera source '" + spec + "'";
                return nullptr;
            }
        }
        return std::make_unique<CaptureSource>(device, "");
    }
    if (arg.empty() && kind != "webcam") {
        error = "camera source '" + spec +
                "' needs a value after ':' (webcam[:N], file:PATH, images:DIR, "
                "still:PATH or synthetic:NAME)";
        return nullptr;
    }
    if (kind == "file") return std::make_unique<CaptureSource>(0, arg);
    if (kind == "images") return std::make_unique<ImageSource>(arg, false);
    if (kind == "still") return std::make_unique<ImageSource>(arg, true);
    if (kind == "synthetic") return MakeSyntheticSource(arg, labels, error);
    if (kind == "stamped") return MakeStampedSource(arg, labels, error);
    error = "unknown camera source '" + spec +
            "' (expected webcam[:N], file:PATH, images:DIR, still:PATH or "
            "synthetic:NAME)";
    return nullptr;
}

bool LoadCalibration(const std::string& path, Intrinsics& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "calibration file '" + path + "' cannot be read";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, a syntax error yields a discarded value, which the check inside
    // the try block turns into the same message as a missing or mistyped field.
    const auto j = nlohmann::json::parse(text.str(), nullptr, false);
    Intrinsics k;
    try {
        if (j.is_discarded() || !j.is_object()) throw std::runtime_error("not a JSON object");
        k.fx = j.at("fx").get<double>();
        k.fy = j.at("fy").get<double>();
        k.cx = j.at("cx").get<double>();
        k.cy = j.at("cy").get<double>();
        k.width = j.at("width").get<int>();
        k.height = j.at("height").get<int>();
    } catch (const std::exception&) {
        error =
            "calibration file '" + path + "': expected numbers fx, fy, cx, cy, width and height";
        return false;
    }
    if (!k.Valid()) {
        error = "calibration file '" + path + "': focal lengths and size must be positive";
        return false;
    }
    // Set only after the values passed Valid(); out is written last, so a failed load leaves the
    // caller's intrinsics as they were.
    k.calibrated = true;
    out = k;
    return true;
}

Intrinsics IntrinsicsFor(int width, int height, const Intrinsics& calibration) {
    if (calibration.Valid()) {
        // A calibration holds for the size it was made at; for another frame size it has to be
        // scaled.
        if (calibration.width == width && calibration.height == height) return calibration;
        return calibration.Scaled(width, height);
    }
    return Intrinsics::FromFieldOfView(width, height, 60.0);
}

}  // namespace platform::ar
