#pragma once
// A minimal PDF writer for one printable sheet of pictures: A4 pages, each picture a JPEG image
// placed at a given size in millimetres with a caption in Helvetica under it. Enough for the
// label sheet of `korvel labels export`; no fonts embedded, no compression besides JPEG.
#include <filesystem>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

namespace korvel::cli {

struct PdfPicture {
    cv::Mat image;        // BGR
    double widthMm = 0;   // printed width; the height follows the image's shape
    std::string caption;  // printable ASCII
};

// Lays the pictures out in rows on one A4 page (scaled down together when they need it; on more
// pages only when even that is too small) and writes the PDF; false with
// `error` set when it cannot be written.
bool WritePictureSheet(const std::filesystem::path& file, const std::string& title,
                       const std::vector<PdfPicture>& pictures, std::string& error);

}  // namespace korvel::cli
