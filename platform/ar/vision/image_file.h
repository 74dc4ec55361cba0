#pragma once
// Image files as OpenCV images, through stb (PNG, JPEG, BMP and the other formats stb reads;
// PNG or JPEG written by the file's extension). OpenCV's own codec module links a large set of
// libraries (GDAL among them) that every start of the executable would load.
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace platform::ar {

// The file as 8-bit BGR (grey and alpha images converted); empty when it cannot be read.
cv::Mat ReadImageFile(const std::string& path);

// Writes an 8-bit BGR, grey or BGRA image: JPEG for .jpg/.jpeg, PNG otherwise; false on failure.
bool WriteImageFile(const std::string& path, const cv::Mat& image);

// The same image as a JPEG stream in memory (quality 1-100); empty when it cannot be encoded.
std::vector<unsigned char> EncodeJpeg(const cv::Mat& image, int quality);

}  // namespace platform::ar
