/*
 * Keeps a texture's pixels on the CPU, level by level, and copies them to the graphics device when
 * they are needed there. A loaded texture starts with its level sizes and the encoded file only;
 * the methods that touch pixels decode it first. Writing pixels sets dirty_, changing filter or
 * wrap sets samplerDirty_, and NativeHandle() settles both before it returns the handle. A handle
 * counts only for the device generation it was made in, and after a change of device the texture
 * is created again from the CPU pixels.
 */
#include "engine/gfx/texture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

#include "engine/core/log.h"
#include "engine/gfx/graphics_device.h"
#include "engine/io/resources.h"

namespace engine {
namespace {

std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Halves the longer side, rounding down, until it reaches 1: for 5x3 the sizes are 5, 2, 1, which
// makes 3 levels.
int FullChainLength(int width, int height) {
    int levels = 1;
    int size = std::max(width, height);
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

// Levels 1.. from level 0, each a 2x2 box filter of the one above.
template <class Levels>
void BuildMips(Levels& levels) {
    // Must run from large to small, because each level reads the finished one before it. The pixel
    // buffers have to be at full size already; with a single level nothing happens.
    for (std::size_t i = 1; i < levels.size(); ++i) {
        const auto& src = levels[i - 1];
        auto& dst = levels[i];
        for (int y = 0; y < dst.height; ++y) {
            for (int x = 0; x < dst.width; ++x) {
                // The clamp matters once a side has shrunk to 1: going from 4x1 to 2x1, y0 and y1
                // are both 0, so the only row is counted twice and the division by 4 still holds.
                const int x0 = std::min(2 * x, src.width - 1),
                          x1 = std::min(2 * x + 1, src.width - 1);
                const int y0 = std::min(2 * y, src.height - 1),
                          y1 = std::min(2 * y + 1, src.height - 1);
                for (int c = 0; c < 4; ++c) {
                    auto at = [&](int sx, int sy) {
                        return static_cast<int>(
                            src.rgba[(static_cast<std::size_t>(sy) * src.width + sx) * 4 + c]);
                    };
                    // Adding 2 rounds to nearest instead of down: 10, 10, 11 and 12 sum to 43, and
                    // 45 / 4 gives 11.
                    const int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
                    dst.rgba[(static_cast<std::size_t>(y) * dst.width + x) * 4 + c] =
                        static_cast<std::uint8_t>((sum + 2) / 4);
                }
            }
        }
    }
}

}  // namespace

Color32 ToColor32(const Color& c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// Bytes survive the trip through Color and back, since ToByte rounds to the nearest value.
Color ToColor(const Color32& c) {
    return Color{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

// Only records the wish; the device hears of it at the next NativeHandle(), without a new upload
// of the pixels.
void Texture::SetFilterMode(FilterMode mode) {
    filter_ = mode;
    samplerDirty_ = true;
}

void Texture::SetWrapMode(WrapMode mode) {
    wrap_ = mode;
    samplerDirty_ = true;
}

// The lower bound of 1 avoids a division by zero while the size is still unset. A 4x2 texture
// gives (0.25, 0.5, 4, 2).
Vec4 Texture::TexelSize() const {
    const float w = static_cast<float>(std::max(width_, 1));
    const float h = static_cast<float>(std::max(height_, 1));
    return Vec4{1.0f / w, 1.0f / h, w, h};
}

// Sets sizes but leaves the pixel buffers empty, so whoever uses this constructor has to fill them
// before the pixels are read. Sizes below 1 are raised to 1, and the shorter side stays at 1 while
// the longer one goes on halving: 8x2 gives 8x2, 4x1, 2x1, 1x1.
Texture2D::Texture2D(int width, int height, bool mipChain, Pending) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    const int count = mipChain ? FullChainLength(width_, height_) : 1;
    levels_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Level& l = levels_[static_cast<std::size_t>(i)];
        l.width = std::max(width_ >> i, 1);
        l.height = std::max(height_ >> i, 1);
    }
    // Trilinear filtering blends between mip levels, so it replaces the default only when there is
    // more than one.
    if (count > 1) filter_ = FilterMode::Trilinear;
}

Texture2D::Texture2D(int width, int height, bool mipChain)
    : Texture2D(width, height, mipChain, Pending{}) {
    for (Level& l : levels_) l.rgba.assign(static_cast<std::size_t>(l.width) * l.height * 4, 0);
}

Texture2D::~Texture2D() {
    ReleaseGpu();
}

// The picture's bytes replace level 0 as they are, so image.rgba has to hold width * height * 4 of
// them for the mip filter and the upload. The upload happens here, so a graphics device is needed
// at this point.
std::shared_ptr<Texture2D> Texture2D::FromImage(const Image& image, bool mipChain) {
    if (image.Empty()) return nullptr;
    auto texture = std::make_shared<Texture2D>(image.width, image.height, mipChain);
    texture->levels_[0].rgba = image.rgba;
    texture->Apply(true);
    return texture;
}

std::shared_ptr<Texture2D> Texture2D::Load(const std::string& resourcePath, bool mipChain) {
    if (!Resources::Exists(resourcePath)) {
        Log::Error("Texture2D::Load(): no texture asset \"" + resourcePath + "\"");
        return nullptr;
    }
    std::vector<std::uint8_t> bytes = Resources::LoadBytes(resourcePath);
    int width = 0, height = 0;
    std::string error;
    if (!ReadImageSize(bytes, width, height, error) || width <= 0 || height <= 0) {
        Log::Error("Texture2D::Load(): texture asset \"" + resourcePath + "\": " + error);
        return nullptr;
    }
    // make_shared cannot reach the private constructor, hence the plain new.
    auto texture = std::shared_ptr<Texture2D>(new Texture2D(width, height, mipChain, Pending{}));
    // Bytes in encoded_ are what marks the texture as pending; the first access to its pixels
    // decodes them.
    texture->encoded_ = std::move(bytes);
    texture->SetName(std::filesystem::path(resourcePath).stem().string());
    return texture;
}

// Although const, this fills the mutable levels_ and empties encoded_, so the first read of a
// pending texture changes it. Clearing encoded_ on failure as well means the decoding is tried,
// and its error logged, only once.
void Texture2D::DecodeNow() const {
    Image image;
    std::string error;
    const bool decoded = DecodeImage(encoded_, image, error);
    encoded_.clear();
    encoded_.shrink_to_fit();
    for (Level& l : levels_) l.rgba.assign(static_cast<std::size_t>(l.width) * l.height * 4, 0);
    std::vector<std::uint8_t>& base = levels_[0].rgba;
    // The level sizes were fixed from the size read at load time, so a picture of another size
    // would not fit the buffers and is treated like a failed decode.
    if (decoded && image.width == width_ && image.height == height_) {
        base = std::move(image.rgba);
    } else {
        Log::Error("Texture2D: texture asset \"" + name_ +
                   "\": " + (decoded ? std::string("size changed while loading") : error) +
                   "; shown magenta");
        for (std::size_t i = 0; i < base.size(); i += 4) {
            base[i] = 255;
            base[i + 1] = 0;
            base[i + 2] = 255;
            base[i + 3] = 255;
        }
    }
    // Runs for the magenta picture too, so the smaller levels show it as well.
    BuildMips(levels_);
}

// The cache keeps each texture alive and hands the same object to all callers, so a change to its
// pixels or sampler is seen by everyone. The lock is held while a texture is made, so two threads
// cannot both create it. Names not listed below get white, under a slot of their own.
std::shared_ptr<Texture2D> Texture2D::Builtin(const std::string& which) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Texture2D>> cache;
    std::lock_guard lock(mutex);
    auto& slot = cache[which];
    if (slot) return slot;
    Color32 c{255, 255, 255, 255};
    if (which == "black")
        c = {0, 0, 0, 255};
    else if (which == "gray")
        c = {128, 128, 128, 255};
    else if (which == "bump")
        c = {128, 128, 255, 255};
    else if (which == "magenta")
        c = {255, 0, 255, 255};
    else if (which == "clear")
        c = {0, 0, 0, 0};
    slot = std::make_shared<Texture2D>(4, 4, false);
    // 16 is 4 * 4, the exact count that SetPixels32() demands.
    slot->SetPixels32(std::vector<Color32>(16, c));
    slot->Apply(false);
    slot->SetName(which);
    return slot;
}

// Needs no decoding, as level sizes are known even for a pending texture.
int Texture2D::LevelWidth(int level) const {
    return ValidLevel(level) ? levels_[static_cast<std::size_t>(level)].width : 0;
}

int Texture2D::LevelHeight(int level) const {
    return ValidLevel(level) ? levels_[static_cast<std::size_t>(level)].height : 0;
}

std::vector<Color> Texture2D::GetPixels(int level) const {
    DecodePending();
    std::vector<Color> out;
    if (!ValidLevel(level)) return out;
    const Level& l = levels_[static_cast<std::size_t>(level)];
    out.reserve(l.rgba.size() / 4);
    for (std::size_t i = 0; i < l.rgba.size(); i += 4) {
        out.push_back(ToColor(Color32{l.rgba[i], l.rgba[i + 1], l.rgba[i + 2], l.rgba[i + 3]}));
    }
    return out;
}

std::vector<Color32> Texture2D::GetPixels32(int level) const {
    DecodePending();
    std::vector<Color32> out;
    if (!ValidLevel(level)) return out;
    const Level& l = levels_[static_cast<std::size_t>(level)];
    out.reserve(l.rgba.size() / 4);
    for (std::size_t i = 0; i < l.rgba.size(); i += 4) {
        out.push_back(Color32{l.rgba[i], l.rgba[i + 1], l.rgba[i + 2], l.rgba[i + 3]});
    }
    return out;
}

// Passes through 8 bits per channel, so values outside 0..1 are clamped and the size check is left
// to SetPixels32().
void Texture2D::SetPixels(const std::vector<Color>& pixels, int level) {
    std::vector<Color32> bytes;
    bytes.reserve(pixels.size());
    for (const Color& c : pixels) bytes.push_back(ToColor32(c));
    SetPixels32(bytes, level);
}

void Texture2D::SetPixels32(const std::vector<Color32>& pixels, int level) {
    // Has to come before the write: a pending level has no buffer to write into, and a later
    // decode would replace the new pixels.
    DecodePending();
    if (!ValidLevel(level)) {
        Log::Error("Texture2D::SetPixels(): \"" + name_ + "\" has no mip level " +
                   std::to_string(level));
        return;
    }
    Level& l = levels_[static_cast<std::size_t>(level)];
    if (pixels.size() != static_cast<std::size_t>(l.width) * l.height) {
        Log::Error("Texture2D::SetPixels(): \"" + name_ + "\" level " + std::to_string(level) +
                   " needs " + std::to_string(l.width * l.height) + " pixels, got " +
                   std::to_string(pixels.size()));
        return;
    }
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        l.rgba[i * 4] = pixels[i].r;
        l.rgba[i * 4 + 1] = pixels[i].g;
        l.rgba[i * 4 + 2] = pixels[i].b;
        l.rgba[i * 4 + 3] = pixels[i].a;
    }
    // The next NativeHandle() uploads the change but does not rebuild the smaller levels; call
    // Apply() for that.
    dirty_ = true;
}

Color Texture2D::GetPixel(int x, int y, int level) const {
    DecodePending();
    if (!ValidLevel(level)) return Color{0, 0, 0, 0};
    const Level& l = levels_[static_cast<std::size_t>(level)];
    // Coordinates outside the level read the nearest edge pixel, so x = -1 gives column 0, whereas
    // SetPixel() ignores them.
    x = std::clamp(x, 0, l.width - 1);
    y = std::clamp(y, 0, l.height - 1);
    const std::uint8_t* p = &l.rgba[(static_cast<std::size_t>(y) * l.width + x) * 4];
    return ToColor(Color32{p[0], p[1], p[2], p[3]});
}

void Texture2D::SetPixel(int x, int y, const Color& color, int level) {
    DecodePending();
    if (!ValidLevel(level)) return;
    Level& l = levels_[static_cast<std::size_t>(level)];
    if (x < 0 || y < 0 || x >= l.width || y >= l.height) return;
    const Color32 c = ToColor32(color);
    // Rows are stored one after another at 4 bytes a pixel: in a 4x4 level, x = 1, y = 2 starts at
    // byte (2 * 4 + 1) * 4 = 36.
    std::uint8_t* p = &l.rgba[(static_cast<std::size_t>(y) * l.width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
    dirty_ = true;
}

Image Texture2D::ToImage(int level) const {
    DecodePending();
    Image image;
    if (!ValidLevel(level)) return image;
    const Level& l = levels_[static_cast<std::size_t>(level)];
    image.width = l.width;
    image.height = l.height;
    image.rgba = l.rgba;
    return image;
}

void Texture2D::Apply(bool updateMipmaps) {
    DecodePending();
    if (updateMipmaps) BuildMips(levels_);
    dirty_ = true;
    GpuDevice& device = GraphicsDevice::Current();
    // A handle from an earlier generation is simply replaced, not destroyed, because its device is
    // no longer the current one. The new texture has not been given this object's filter and wrap
    // yet, so the sampler is marked for setting.
    if (handle_ == 0 || deviceGeneration_ != GraphicsDevice::Generation()) {
        handle_ = device.CreateTexture(width_, height_, mipmapCount());
        deviceGeneration_ = GraphicsDevice::Generation();
        samplerDirty_ = true;
    }
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        device.UploadTextureLevel(handle_, static_cast<int>(i), levels_[i].width, levels_[i].height,
                                  levels_[i].rgba.data());
    }
    dirty_ = false;
}

GpuHandle Texture2D::NativeHandle() {
    // A handle of 0 leads here again, so a failed creation is retried at the next call.
    // Apply(false) keeps smaller levels that were written by hand.
    if (dirty_ || handle_ == 0 || deviceGeneration_ != GraphicsDevice::Generation()) {
        Apply(false);
    }
    // Must follow the upload, which may have made a new handle and marked the sampler dirty.
    if (samplerDirty_) {
        GraphicsDevice::Current().SetSampler(handle_, filter_, wrap_, mipmapCount() > 1);
        samplerDirty_ = false;
    }
    return handle_;
}

void Texture2D::ReleaseGpu() {
    // On a newer device the old number could belong to another texture, so it is only forgotten.
    if (handle_ != 0 && deviceGeneration_ == GraphicsDevice::Generation()) {
        GraphicsDevice::Current().DestroyTexture(handle_);
    }
    handle_ = 0;
}

}  // namespace engine
