#pragma once
// Frames of a video file or a webcam through FFmpeg, as BGR images. A file is opened as a plain
// local file; a webcam (/dev/videoN) through FFmpeg's V4L2 input, whose device library is loaded
// only when a webcam is opened, so that nothing else pays for it. Autofocus is a V4L2 control.
#include <memory>
#include <opencv2/core.hpp>
#include <string>

namespace platform::ar {

class VideoCapture {
  public:
    VideoCapture();
    ~VideoCapture();
    VideoCapture(const VideoCapture&) = delete;
    VideoCapture& operator=(const VideoCapture&) = delete;

    // Opens a local video file; false with `error` set when it cannot be read.
    bool OpenFile(const std::string& path, std::string& error);
    // Opens webcam `device` (/dev/video<device>); false with `error` set when it cannot.
    bool OpenWebcam(int device, std::string& error);
    bool IsOpen() const;
    // The next frame as 8-bit BGR; false at the end of a file or on a failure.
    bool Read(cv::Mat& bgr);
    // Continuous autofocus of a webcam on or off; false when the device has no such control.
    bool SetAutofocus(bool on);
    void Close();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ar
