/*
 * Converts between encoded picture bytes or files and the in-memory Image, using stb for the
 * codecs. stb works with the top row first while Image stores the bottom row first, so both
 * directions pass through FlipRows. The file functions wrap the memory ones: LoadImageFile reads
 * everything and calls DecodeImage, SavePng calls EncodePng and writes the result. Failures come
 * back as false with a text in `error`, except in EncodePng, which returns an empty vector.
 */
#include "engine/gfx/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/profiler.h"

namespace engine {
namespace {

// Rows are 4 bytes per pixel without padding. With height 3, rows 0, 1, 2 land in 2, 1, 0. The
// buffers must not overlap: memcpy does not allow it, and flipping in place would overwrite rows
// not yet read.
void FlipRows(const std::uint8_t* src, std::uint8_t* dst, int width, int height) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(dst + static_cast<std::size_t>(height - 1 - y) * row,
                    src + static_cast<std::size_t>(y) * row, row);
    }
}

// Callback for stb's PNG writer; `context` is the output vector. It appends rather than assigns,
// so output delivered in several chunks still ends up whole.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool DecodeImage(const std::vector<std::uint8_t>& bytes, Image& out, std::string& error) {
    if (bytes.empty()) {
        error = "empty file";
        return false;
    }
    profile::Zone zone("image decode", "load");
    int w = 0, h = 0, channels = 0;
    // The final 4 makes stb expand every picture to RGBA, whatever `channels` reports for the
    // source. `out` is not touched until decoding has succeeded.
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (pixels == nullptr) {
        const char* reason = stbi_failure_reason();
        error = std::string("cannot decode image: ") + (reason ? reason : "unknown format");
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    FlipRows(pixels, out.rgba.data(), w, h);
    stbi_image_free(pixels);
    return true;
}

bool ReadImageSize(const std::vector<std::uint8_t>& bytes, int& width, int& height,
                   std::string& error) {
    int channels = 0;
    // The empty test comes first so that stb is not called without data, and its failure reason is
    // not consulted for a call that never happened.
    if (bytes.empty() || !stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                &width, &height, &channels)) {
        const char* reason = bytes.empty() ? "empty file" : stbi_failure_reason();
        error = std::string("cannot decode image: ") + (reason ? reason : "unknown format");
        return false;
    }
    return true;
}

bool LoadImageFile(const std::string& path, Image& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    // A file of zero bytes opens normally and is reported here, as the path followed by ": empty
    // file".
    if (!DecodeImage(bytes, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

std::vector<std::uint8_t> EncodePng(const Image& image) {
    std::vector<std::uint8_t> png;
    if (image.Empty()) return png;
    std::vector<std::uint8_t> flipped(image.rgba.size());
    FlipRows(image.rgba.data(), flipped.data(), image.width, image.height);
    // The last argument is the row stride in bytes: 100 pixels wide gives 400. A failed encode is
    // seen only as `png` staying empty, which SavePng checks.
    stbi_write_png_to_func(AppendBytes, &png, image.width, image.height, 4, flipped.data(),
                           image.width * 4);
    return png;
}

bool SavePng(const std::string& path, const Image& image, std::string& error) {
    if (image.Empty()) {
        error = "empty image";
        return false;
    }
    // Encoding comes before opening the file, because opening truncates it; a failed encode thus
    // leaves an existing file as it was.
    const std::vector<std::uint8_t> png = EncodePng(image);
    if (png.empty()) {
        error = "PNG encoding failed";
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!file) {
        error = "write failed: " + path;
        return false;
    }
    return true;
}

}  // namespace engine
