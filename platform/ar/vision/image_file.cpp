/*
 * Moves images between files or memory and OpenCV matrices, swapping channel order on the way
 * because stb works in RGB and OpenCV in BGR. Both writers pass through ToStbOrder, whose empty
 * result means the image cannot be encoded.
 */
#include "platform/ar/vision/image_file.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <opencv2/imgproc.hpp>

namespace platform::ar {

cv::Mat ReadImageFile(const std::string& path) {
    int w = 0, h = 0, channels = 0;
    // The final 3 makes stb deliver three channels whatever the file holds; `channels` only
    // receives the file's own count.
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 3);
    if (!pixels) return {};
    // This header borrows stb's buffer without owning it, so the pixels may be freed only after
    // the conversion below.
    cv::Mat rgb(h, w, CV_8UC3, pixels);
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);  // copies out of stb's buffer
    stbi_image_free(pixels);
    return bgr;
}

namespace {

// stb takes RGB(A) or grey rows: the image in that order, or empty when it is no 8-bit image of
// 1, 3 or 4 channels.
cv::Mat ToStbOrder(const cv::Mat& image) {
    if (image.empty() || image.depth() != CV_8U) return {};
    cv::Mat out;
    switch (image.channels()) {
        case 1:
            // stb's JPEG writer takes no row stride, so rows with gaps between them, as in a
            // cropped view, are first copied together.
            out = image.isContinuous() ? image : image.clone();
            break;
        case 3:
            cv::cvtColor(image, out, cv::COLOR_BGR2RGB);
            break;
        case 4:
            cv::cvtColor(image, out, cv::COLOR_BGRA2RGBA);
            break;
        default:
            break;
    }
    return out;
}

// stb hands over the stream in pieces, so each call appends to the vector passed as context.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<unsigned char>*>(context);
    const auto* bytes = static_cast<const unsigned char*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool WriteImageFile(const std::string& path, const cv::Mat& image) {
    const cv::Mat rgb = ToStbOrder(image);
    if (rgb.empty()) return false;
    // Without a dot find_last_of gives npos, which min turns into the path's length: the extension
    // is empty and PNG is written.
    std::string ext = path.substr(std::min(path.size(), path.find_last_of('.')));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const int n = rgb.channels();
    if (ext == ".jpg" || ext == ".jpeg")
        return stbi_write_jpg(path.c_str(), rgb.cols, rgb.rows, n, rgb.data, 95) != 0;
    return stbi_write_png(path.c_str(), rgb.cols, rgb.rows, n, rgb.data,
                          static_cast<int>(rgb.step[0])) != 0;
}

std::vector<unsigned char> EncodeJpeg(const cv::Mat& image, int quality) {
    std::vector<unsigned char> jpeg;
    const cv::Mat rgb = ToStbOrder(image);
    if (rgb.empty() || rgb.channels() == 4) return jpeg;  // JPEG has no alpha
    if (!stbi_write_jpg_to_func(AppendBytes, &jpeg, rgb.cols, rgb.rows, rgb.channels(), rgb.data,
                                std::clamp(quality, 1, 100)))
        jpeg.clear();
    return jpeg;
}

}  // namespace platform::ar
