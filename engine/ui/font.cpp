/*
 * Reads glyph metrics and images from font files through FreeType and hands out shared fonts by
 * name. FontLibrary::Get looks in its cache, then searches the folders, and falls back to the
 * default font and at last to one without a face. Font::Open stores metrics divided by the units
 * per em, so the measuring methods only multiply by the size. One lock covers opening and closing
 * faces in the shared library; another in each font covers its face and its cache of advances.
 */
#include "engine/ui/font.h"

#include <ft2build.h>

#include <algorithm>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/core/log.h"
#include "engine/core/profiler.h"

namespace engine {
namespace {

// One FreeType library for the process; faces are opened and used under their font's mutex.
FT_Library Library() {
    // Initialised once, on first use. A failed start leaves null for good, and each later Open
    // reports it.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

// FreeType keeps its open faces in the library object, so creating and closing a face must not
// overlap between threads.
std::mutex& LibraryMutex() {
    static std::mutex m;
    return m;
}

// An empty file counts as a failure, just like one that cannot be opened.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !out.empty();
}

}  // namespace

// Needs i < text.size(). The lead byte gives the number of following bytes and the top bits, and
// each following byte adds six more. For E2 82 AC the lead leaves 2, then 82 makes it 0x82 and AC
// makes it 0x20AC, the euro sign, with i moved by 3.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The text ends inside the sequence. Checking before the loop keeps text[i + k] in bounds.
    if (i + extra >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) {
            // Steps over the lead byte only, so a valid character after it is not swallowed: C3 41
            // gives U+FFFD and then 'A'.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += extra + 1;
    return cp;
}

Font::~Font() {
    // The face reads from bytes_, so it is closed here in the destructor body, before the members
    // are destroyed. The built-in font has no face to close.
    if (face_) {
        std::lock_guard lock(LibraryMutex());
        FT_Done_Face(static_cast<FT_Face>(face_));
    }
}

std::shared_ptr<Font> Font::LoadFile(const std::string& path, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
        if (error) *error = "cannot read font file " + path;
        return nullptr;
    }
    return LoadMemory(std::filesystem::path(path).stem().string(), std::move(bytes), error);
}

std::shared_ptr<Font> Font::LoadMemory(std::string name, std::vector<std::uint8_t> bytes,
                                       std::string* error) {
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<Font> font(new Font());
    font->name_ = std::move(name);
    // The bytes must be in their final place before Open, because FreeType keeps a pointer to them
    // and makes no copy.
    font->bytes_ = std::move(bytes);
    if (!font->Open(error)) return nullptr;
    return font;
}

std::shared_ptr<Font> Font::Builtin() {
    static std::shared_ptr<Font> builtin = [] {
        std::shared_ptr<Font> f(new Font());
        f->name_ = "builtin";
        return f;
    }();
    return builtin;
}

bool Font::Open(std::string* error) {
    profile::Zone zone("font open", "load");
    FT_Library lib = Library();
    if (!lib) {
        if (error) *error = "FreeType could not start";
        return false;
    }
    FT_Face face = nullptr;
    {
        std::lock_guard lock(LibraryMutex());
        if (FT_New_Memory_Face(lib, bytes_.data(), static_cast<FT_Long>(bytes_.size()), 0, &face) !=
            0) {
            if (error) *error = "not a readable font: " + name_;
            return false;
        }
    }
    // Later code divides by units_per_EM and scales outlines freely, so bitmap-only fonts and a
    // zero em are turned away here.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        std::lock_guard lock(LibraryMutex());
        FT_Done_Face(face);
        if (error) *error = "not a scalable font: " + name_;
        return false;
    }
    face_ = face;
    unitsPerEm_ = static_cast<float>(face->units_per_EM);
    ascent_ = static_cast<float>(face->ascender) / unitsPerEm_;
    // FreeType gives the descender as a negative number below the baseline; the sign is flipped to
    // keep descent_ positive. With 1000 units per em, -200 becomes 0.2.
    descent_ = static_cast<float>(-face->descender) / unitsPerEm_;
    lineHeight_ = static_cast<float>(face->height) / unitsPerEm_;
    // Some fonts carry no usable line height; ascent plus descent then stands in for it.
    if (lineHeight_ <= 0) lineHeight_ = ascent_ + descent_;
    // Filled before the font is handed out and not changed afterwards, so Advance can read this
    // table without a lock.
    fastAdvance_.resize(kFastRange);
    for (char32_t cp = 0; cp < kFastRange; ++cp) {
        FT_Fixed adv = 0;
        FT_Get_Advance(face, FT_Get_Char_Index(face, cp), FT_LOAD_NO_SCALE, &adv);
        fastAdvance_[cp] = static_cast<float>(adv) / unitsPerEm_;
    }
    return true;
}

float Font::Advance(char32_t codePoint, float size) const {
    // Without a face a character is half the size wide, so 'a' at size 20 advances by 10, and a
    // newline by 0.
    if (!face_) return codePoint == '\n' ? 0 : 0.5f * size;
    if (codePoint < kFastRange) return fastAdvance_[codePoint] * size;
    std::lock_guard lock(mutex_);
    auto it = slowAdvance_.find(codePoint);
    if (it == slowAdvance_.end()) {
        auto face = static_cast<FT_Face>(face_);
        FT_Fixed adv = 0;
        FT_Get_Advance(face, FT_Get_Char_Index(face, codePoint), FT_LOAD_NO_SCALE, &adv);
        // Cached for size 1, so one entry serves each size: 1200 units in an em of 1000 is stored
        // as 1.2 and gives 24 at size 20.
        it = slowAdvance_.emplace(codePoint, static_cast<float>(adv) / unitsPerEm_).first;
    }
    return it->second * size;
}

bool Font::HasGlyph(char32_t codePoint) const {
    if (!face_) return false;
    std::lock_guard lock(mutex_);
    return FT_Get_Char_Index(static_cast<FT_Face>(face_), codePoint) != 0;
}

GlyphMetrics Font::Metrics(char32_t codePoint, float size) const {
    GlyphMetrics m;
    // Called before the lock below is taken, because Advance may lock the same mutex, which is not
    // recursive.
    m.advance = Advance(codePoint, size);
    if (!face_) {
        // Without a face the ink box fills the whole advance and rises from the baseline to the
        // ascent: at size 10 it is 5 wide and 9 high.
        m.width = m.advance;
        m.height = ascent_ * size;
        m.bearingY = m.height;
        return m;
    }
    std::lock_guard lock(mutex_);
    auto face = static_cast<FT_Face>(face_);
    // Loaded in font units and scaled by k, so metrics do not depend on the pixel size Rasterize
    // last set on the face. When loading fails the box stays zero and only the advance is set.
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, codePoint), FT_LOAD_NO_SCALE) == 0) {
        const float k = size / unitsPerEm_;
        m.bearingX = static_cast<float>(face->glyph->metrics.horiBearingX) * k;
        m.bearingY = static_cast<float>(face->glyph->metrics.horiBearingY) * k;
        m.width = static_cast<float>(face->glyph->metrics.width) * k;
        m.height = static_cast<float>(face->glyph->metrics.height) * k;
    }
    return m;
}

GlyphBitmap Font::Rasterize(char32_t codePoint, int pixelSize) const {
    profile::Zone zone("glyph raster", "load");
    GlyphBitmap out;
    if (!face_ || pixelSize <= 0) return out;
    std::lock_guard lock(mutex_);
    auto face = static_cast<FT_Face>(face_);
    // This changes the shared face, so the lock must be held from here until the pixels are copied
    // out; the next glyph load overwrites the glyph's bitmap.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return out;
    if (FT_Load_Char(face, codePoint, FT_LOAD_RENDER) != 0) return out;
    const FT_Bitmap& bm = face->glyph->bitmap;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < out.height; ++y) {
        // Rows in FreeType's buffer lie pitch bytes apart, which can be more than the width, so
        // they are copied one by one into an image without padding.
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        std::copy(row, row + out.width,
                  out.pixels.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

namespace {

struct LibraryState {
    // Guards both the folder list and the font map.
    std::mutex mutex;
    std::vector<std::string> extraDirs;
    std::map<std::string, std::shared_ptr<Font>, std::less<>> fonts;  // by requested name
};

LibraryState& State() {
    static LibraryState state;
    return state;
}

const char* kSystemFontDir = "/usr/share/fonts/truetype/dejavu";
const char* kSystemFontRoot = "/usr/share/fonts";

// The system's font family folders (/usr/share/fonts/<format>/<family>), DejaVu first, in name
// order, so fonts installed from packages are found by their file names.
std::vector<std::string> SystemFontDirs() {
    std::vector<std::string> dirs{kSystemFontDir};
    // With an error code, a missing format folder gives an empty range and does not throw.
    std::error_code ec;
    for (const char* format : {"truetype", "opentype"}) {
        std::vector<std::string> families;
        for (const auto& e :
             std::filesystem::directory_iterator(std::string(kSystemFontRoot) + "/" + format, ec))
            if (e.is_directory(ec) && e.path() != kSystemFontDir)
                families.push_back(e.path().string());
        // Directory order is unspecified; sorting makes the same font win on each run when two
        // families hold the same file name.
        std::sort(families.begin(), families.end());
        dirs.insert(dirs.end(), families.begin(), families.end());
    }
    return dirs;
}

// Tries the name as a path and then inside each search folder, with and without extensions.
std::shared_ptr<Font> TryLoad(const std::string& name, const std::vector<std::string>& dirs,
                              std::string& error) {
    std::vector<std::string> candidates;
    const std::filesystem::path p(name);
    if (p.has_parent_path()) candidates.push_back(name);
    for (const auto& dir : dirs) {
        // All three spellings are tried in one folder before the next, so an earlier folder wins
        // whatever the extension.
        for (const char* ext : {"", ".ttf", ".otf"}) candidates.push_back(dir + "/" + name + ext);
    }
    for (const auto& path : candidates) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        if (auto font = Font::LoadFile(path, &error)) return font;
        return nullptr;  // the file exists but is not a font: report that error
    }
    error = "no font file named '" + name + "' in the font folders";
    return nullptr;
}

}  // namespace

std::shared_ptr<Font> FontLibrary::Get(std::string_view name) {
    auto& s = State();
    // Held during the file search and load too, so two threads asking for the same new font load
    // it once.
    std::lock_guard lock(s.mutex);
    // The key is the name as requested, so "DejaVuSans" and "DejaVuSans.ttf" become two entries
    // with separately loaded fonts.
    const std::string key = name.empty() ? std::string(kDefaultFont) : std::string(name);
    if (auto it = s.fonts.find(key); it != s.fonts.end()) return it->second;

    std::vector<std::string> dirs = s.extraDirs;
    // Scanned once per process, on the first cache miss, and not cleared by Reset. Family folders
    // created later are not searched.
    static const std::vector<std::string> systemDirs = SystemFontDirs();
    dirs.insert(dirs.end(), systemDirs.begin(), systemDirs.end());
    std::string error;
    std::shared_ptr<Font> font = TryLoad(key, dirs, error);
    if (!font) {
        std::shared_ptr<Font> fallback;
        // When the default font itself has just failed, searching for it again would fail the same
        // way.
        if (key != kDefaultFont) {
            if (auto it = s.fonts.find(kDefaultFont); it != s.fonts.end()) {
                fallback = it->second;
            } else {
                std::string ignored;
                fallback = TryLoad(kDefaultFont, dirs, ignored);
                // Stored under its own name as well, so a later request for the default shares
                // this font.
                if (fallback) s.fonts.emplace(kDefaultFont, fallback);
            }
        }
        if (!fallback) fallback = Font::Builtin();
        Log::Error("FontLibrary::Get(): " + error + "; using " +
                   (fallback->isBuiltin() ? std::string("the built-in font") : fallback->name()));
        font = fallback;
    }
    // A fallback is stored under the requested name too, so the error is logged once. That name
    // keeps the fallback, even after AddSearchDir, until Reset.
    s.fonts.emplace(key, font);
    return font;
}

void FontLibrary::AddSearchDir(std::string dir) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.extraDirs.push_back(std::move(dir));
}

void FontLibrary::Reset() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Fonts still held elsewhere stay alive through their shared pointers; only the library's
    // references go.
    s.extraDirs.clear();
    s.fonts.clear();
}

}  // namespace engine
