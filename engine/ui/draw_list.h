#pragma once
// What the UI hands the renderer each frame: per canvas, in draw order, textured quads and glyph
// runs. Everything is already laid out (no GPU was needed); colours carry the effective alpha
// (graphic colour x renderer alpha x group opacity down the hierarchy). Pointers are valid until
// the next frame's list is built.
#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/mat4.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"
#include "engine/ui/text_generator.h"

namespace engine {

class Texture;
class Material;
class Component;

// How a canvas is placed: over the screen in pixels, in front of a camera, or in the 3D world.
enum class CanvasRenderMode { ScreenOverlay, ScreenCamera, WorldSpace };

// One quad. Corners are in the canvas's world space (screen pixels, origin bottom-left, for an
// overlay canvas), in the order bottom-left, top-left, top-right, bottom-right.
struct UiQuad {
    std::array<Vec3, 4> corners;
    std::array<Vec2, 4> uv{Vec2{0, 0}, Vec2{0, 1}, Vec2{1, 1}, Vec2{1, 0}};  // same corner order
    Vec2 uv1;                            // second texture coordinates, equal on all corners
    Color color = Color::White();        // multiplies the texture; alpha is the effective alpha
    const Texture* texture = nullptr;    // null: plain white
    const Material* material = nullptr;  // null: the UI default material
    std::optional<Rect> clip;            // canvas-space xy rectangle outside which nothing shows
};

// The glyphs of one text element. Glyph origins are in the text's local space; `localToWorld`
// takes them to the canvas's world space. Rasterise at glyph.size x `pixelScale` pixels.
struct UiGlyphRun {
    std::shared_ptr<const Font> font;
    std::shared_ptr<const TextLayout> layout;  // layout->glyphs are the glyphs to draw
    Mat4 localToWorld;
    float pixelScale = 1;                // screen pixels per local unit (exact for overlays)
    Color color = Color::White();        // the element's colour with the effective alpha
    const Material* material = nullptr;  // null: the UI default text material
    std::optional<Rect> clip;

    // Colour of one glyph: its rich-text colour (alpha multiplied by the run's) or the run's.
    Color ColorOf(const PlacedGlyph& g) const {
        if (!g.color) return color;
        return {g.color->r, g.color->g, g.color->b, g.color->a * color.a};
    }
};

using UiDrawItem = std::variant<UiQuad, UiGlyphRun>;

// One canvas's items, back to front.
struct CanvasDrawList {
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenOverlay;
    // The canvas's camera component (ScreenCamera and WorldSpace); null: overlay or main camera.
    const Component* camera = nullptr;
    int sortOrder = 0;
    float scaleFactor = 1;
    std::vector<UiDrawItem> items;
};

// Every canvas of the frame, in draw order (sort order, then scene order).
struct UiDrawList {
    std::vector<CanvasDrawList> canvases;
    void Clear() { canvases.clear(); }
};

}  // namespace engine
