#pragma once
// An RGBA 8-bit picture in memory, rows bottom first (texture order: row 0 is v = 0), and PNG
// reading and writing through stb.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4, row 0 at the bottom

    bool Empty() const { return width <= 0 || height <= 0; }
    // Pointer to the pixel at column x, row y (from the bottom); no bounds check.
    std::uint8_t* At(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const std::uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

// Decodes a PNG (or any format stb reads) from memory; false with `error` set when it cannot.
bool DecodeImage(const std::vector<std::uint8_t>& bytes, Image& out, std::string& error);
// Reads only the size of an encoded picture (cheap: the header); false with `error` set when the
// bytes are not a picture stb reads.
bool ReadImageSize(const std::vector<std::uint8_t>& bytes, int& width, int& height,
                   std::string& error);
// Reads and decodes a picture file.
bool LoadImageFile(const std::string& path, Image& out, std::string& error);
// Encodes a picture as PNG bytes (top row first in the file, as viewers expect).
std::vector<std::uint8_t> EncodePng(const Image& image);
// Writes a picture as a PNG file; false with `error` set when it cannot.
bool SavePng(const std::string& path, const Image& image, std::string& error);

}  // namespace engine
