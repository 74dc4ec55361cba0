#pragma once
// Textures: an RGBA 8-bit picture with mip levels, readable and writable per level on the CPU and
// uploaded to the graphics device by Apply(). Row 0 of every level is the bottom (v = 0).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/gpu_device.h"
#include "engine/gfx/image.h"
#include "engine/gfx/math_types.h"

namespace engine {

// One 8-bit RGBA colour.
struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Color32&, const Color32&) = default;
};

// Converts between float colours (0..1) and 8-bit colours (rounded, clamped).
Color32 ToColor32(const Color& c);
Color ToColor(const Color32& c);

// Base of every texture the renderer can sample (Texture2D and RenderTexture).
class Texture {
  public:
    virtual ~Texture() = default;
    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    FilterMode filterMode() const { return filter_; }
    void SetFilterMode(FilterMode mode);
    WrapMode wrapMode() const { return wrap_; }
    void SetWrapMode(WrapMode mode);
    // The device texture to sample (uploads pending changes first); 0 on a device failure.
    virtual GpuHandle NativeHandle() = 0;
    // The value of "<name>_TexelSize": (1 / width, 1 / height, width, height).
    Vec4 TexelSize() const;

  protected:
    int width_ = 0;
    int height_ = 0;
    std::string name_;
    FilterMode filter_ = FilterMode::Bilinear;
    WrapMode wrap_ = WrapMode::Clamp;
    bool samplerDirty_ = true;
};

// A picture texture with CPU pixels per mip level.
class Texture2D : public Texture {
  public:
    // A texture of width x height, with a full mip chain when `mipChain` (else one level), cleared
    // to transparent black.
    Texture2D(int width, int height, bool mipChain = true);
    ~Texture2D() override;
    Texture2D(const Texture2D&) = delete;
    Texture2D& operator=(const Texture2D&) = delete;

    // From a decoded picture; mip levels are generated from it when `mipChain`.
    static std::shared_ptr<Texture2D> FromImage(const Image& image, bool mipChain = true);
    // Loads an app resource (PNG) by resource path; nullptr after one error naming the asset.
    // The texture's name is the file name without folder and extension. Only the picture's size
    // is read here: its pixels are decoded when first needed (drawn, read or written), so that
    // textures a run never shows cost no decoding. A body that then fails to decode is logged
    // and the texture shows magenta.
    static std::shared_ptr<Texture2D> Load(const std::string& resourcePath, bool mipChain = true);
    // A shared 4x4 texture of one colour: "white", "black", "gray", "bump", "magenta".
    static std::shared_ptr<Texture2D> Builtin(const std::string& which);

    // Number of mip levels (1 + floor(log2(max(width, height))) for a full chain).
    int mipmapCount() const { return static_cast<int>(levels_.size()); }
    int LevelWidth(int level) const;
    int LevelHeight(int level) const;

    // Pixels of a level, row-major from the bottom row; empty for a level that does not exist.
    std::vector<Color> GetPixels(int level = 0) const;
    std::vector<Color32> GetPixels32(int level = 0) const;
    // Replaces a level's pixels (size must match the level; otherwise logs and ignores).
    void SetPixels(const std::vector<Color>& pixels, int level = 0);
    void SetPixels32(const std::vector<Color32>& pixels, int level = 0);
    Color GetPixel(int x, int y, int level = 0) const;
    void SetPixel(int x, int y, const Color& color, int level = 0);
    // Level 0 as a picture.
    Image ToImage(int level = 0) const;

    // Uploads the CPU pixels. With `updateMipmaps`, levels 1.. are first rebuilt from level 0
    // (2x2 box filter); without it every level is uploaded as it stands.
    void Apply(bool updateMipmaps = true);

    GpuHandle NativeHandle() override;

  private:
    struct Pending {};  // level sizes only, pixels left empty
    Texture2D(int width, int height, bool mipChain, Pending);
    struct Level {
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
    };
    bool ValidLevel(int level) const { return level >= 0 && level < mipmapCount(); }
    // Decodes the pixels kept encoded by Load(), once, and builds the mip chain from them.
    void DecodePending() const {
        if (!encoded_.empty()) DecodeNow();
    }
    void DecodeNow() const;
    void ReleaseGpu();
    // Level sizes are set from the start; a pending texture's pixels stay empty until decoded.
    mutable std::vector<Level> levels_;
    mutable std::vector<std::uint8_t> encoded_;  // the file's bytes while not decoded yet
    GpuHandle handle_ = 0;
    std::uint64_t deviceGeneration_ = 0;
    bool dirty_ = true;
};

}  // namespace engine
