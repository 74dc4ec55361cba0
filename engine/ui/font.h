#pragma once
// Fonts for UI text: metrics come straight from the font file (FreeType), so layout is the same
// with or without a GPU. Glyph images are rasterised on request for the renderer's atlas.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// Outline metrics of one glyph at a given pixel size (y up, origin on the baseline at the pen).
struct GlyphMetrics {
    float advance = 0;   // pen movement to the next glyph
    float bearingX = 0;  // left edge of the ink box from the pen
    float bearingY = 0;  // top edge of the ink box above the baseline
    float width = 0;     // ink box size
    float height = 0;
};

// An 8-bit coverage image of one glyph (row 0 is the top row), placed like GlyphMetrics says.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;  // pixels from the pen to the image's left column
    int top = 0;   // pixels from the baseline up to the image's top row
    std::vector<std::uint8_t> pixels;
};

class Font {
  public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Opens a TrueType/OpenType file; on failure returns null and sets `error`.
    static std::shared_ptr<Font> LoadFile(const std::string& path, std::string* error = nullptr);
    // Opens a font held in memory (the bytes are copied).
    static std::shared_ptr<Font> LoadMemory(std::string name, std::vector<std::uint8_t> bytes,
                                            std::string* error = nullptr);
    // A font with fixed metrics and no glyph images: the last resort when no file can be read.
    static std::shared_ptr<Font> Builtin();

    // The family/file name the font was loaded as.
    const std::string& name() const { return name_; }
    // True for the built-in metrics-only font.
    bool isBuiltin() const { return face_ == nullptr; }

    // Pen advance of one code point at `size` pixels per em (missing glyphs advance like .notdef).
    float Advance(char32_t codePoint, float size) const;
    // Distance between baselines of two lines at `size`.
    float LineHeight(float size) const { return lineHeight_ * size; }
    // Height above and depth below the baseline at `size` (descent is positive).
    float Ascent(float size) const { return ascent_ * size; }
    float Descent(float size) const { return descent_ * size; }
    // True when the font has a glyph for the code point.
    bool HasGlyph(char32_t codePoint) const;
    // Ink box and advance of one code point at `size`.
    GlyphMetrics Metrics(char32_t codePoint, float size) const;
    // Rasterises one glyph at an integral pixel size (empty bitmap for the built-in font).
    GlyphBitmap Rasterize(char32_t codePoint, int pixelSize) const;

  private:
    Font() = default;
    bool Open(std::string* error);

    std::string name_;
    std::vector<std::uint8_t> bytes_;
    void* face_ = nullptr;  // FT_Face
    float unitsPerEm_ = 1;
    float lineHeight_ = 1.2f;  // per pixel of size
    float ascent_ = 0.9f;
    float descent_ = 0.3f;
    // Advances in font units per size 1 for the first code points; others cached on demand.
    static constexpr char32_t kFastRange = 0x800;
    std::vector<float> fastAdvance_;
    mutable std::unordered_map<char32_t, float> slowAdvance_;
    mutable std::mutex mutex_;  // the FreeType face and the slow cache
};

// Fonts by name, shared. Looks in the search folders, then the system's font family folders
// (DejaVu first), for "<name>", "<name>.ttf" and "<name>.otf".
// An unknown or unreadable font logs one error naming it and the fallback, and the default font
// (DejaVuSans) is used in its place; without any readable file the built-in font is used.
class FontLibrary {
  public:
    static constexpr const char* kDefaultFont = "DejaVuSans";

    // The font called `name` (a bare name, a file name or a path); never null.
    static std::shared_ptr<Font> Get(std::string_view name);
    // The default font; never null.
    static std::shared_ptr<Font> Default() { return Get(kDefaultFont); }
    // Adds a folder searched before the system's DejaVu folder.
    static void AddSearchDir(std::string dir);
    // Forgets every loaded font and extra folder (tests, world reset).
    static void Reset();
};

// Decodes one UTF-8 code point at `i` (advancing it); invalid bytes decode as U+FFFD, one byte
// each.
char32_t DecodeUtf8(std::string_view text, std::size_t& i);

}  // namespace engine
