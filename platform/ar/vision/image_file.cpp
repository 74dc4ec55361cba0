#include "platform/ar/vision/image_file.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <opencv2/imgproc.hpp>

namespace platform::ar {

cv::Mat ReadImageFile(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 3);
    if (!pixels) return {};
    cv::Mat rgb(h, w, CV_8UC3, pixels);
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);  // copies out of stb's buffer
    stbi_image_free(pixels);
    return bgr;
}

bool WriteImageFile(const std::string& path, const cv::Mat& image) {
    if (image.empty() || image.depth() != CV_8U) return false;
    cv::Mat rgb;
    switch (image.channels()) {
        case 1:
            rgb = image.isContinuous() ? image : image.clone();
            break;
        case 3:
            cv::cvtColor(image, rgb, cv::COLOR_BGR2RGB);
            break;
        case 4:
            cv::cvtColor(image, rgb, cv::COLOR_BGRA2RGBA);
            break;
        default:
            return false;
    }
    std::string ext = path.substr(std::min(path.size(), path.find_last_of('.')));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const int n = rgb.channels();
    if (ext == ".jpg" || ext == ".jpeg")
        return stbi_write_jpg(path.c_str(), rgb.cols, rgb.rows, n, rgb.data, 95) != 0;
    return stbi_write_png(path.c_str(), rgb.cols, rgb.rows, n, rgb.data,
                          static_cast<int>(rgb.step[0])) != 0;
}

}  // namespace platform::ar
