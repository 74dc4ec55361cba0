// Drawing of the UI layer's per-canvas lists: quads batched by texture, material and clip, and
// glyph runs from a glyph atlas, in canvas order over what the cameras drew.
#include <map>
#include <tuple>

#include "engine/core/log.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/draw.h"
#include "engine/gfx/graphics.h"
#include "engine/gfx/graphics_device.h"
#include "engine/gfx/render_pipeline.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/font.h"

namespace engine {
namespace {

// Glyph images packed in rows into one coverage texture (white, alpha = coverage).
class GlyphAtlas {
  public:
    static constexpr int kSize = 1024;
    // Texture rectangle of one glyph, with its bitmap size and its offset from the glyph origin in
    // pixels. A glyph without pixels keeps an empty rectangle.
    struct Entry {
        Vec2 uvMin, uvMax;
        int width = 0, height = 0, left = 0, top = 0;
    };
    GlyphAtlas() : texture_(std::make_shared<Texture2D>(kSize, kSize, false)) {
        texture_->SetName("GlyphAtlas");
        Clear();
    }
    // Looks the glyph up by font address, code point and pixel size; a miss rasterises and packs
    // it. The result points into entries_: adding glyphs leaves it valid, as map nodes do not
    // move, but a full atlas clears the map, so use it before the next call.
    const Entry* Get(const Font& font, char32_t cp, int pixelSize) {
        const auto key = std::make_tuple(&font, cp, pixelSize);
        auto it = entries_.find(key);
        if (it != entries_.end()) return &it->second;
        const GlyphBitmap bmp = font.Rasterize(cp, pixelSize);
        Entry e{{0, 0}, {0, 0}, bmp.width, bmp.height, bmp.left, bmp.top};
        // A blank glyph such as a space takes no room but is still stored below, so it is not
        // rasterised again.
        if (bmp.width > 0 && bmp.height > 0) {
            // Rows fill left to right with a gap of one texel, so that filtering does not pick up
            // a neighbour. With penX_ 1000 and a glyph 30 wide, 1031 exceeds 1024 and a new row
            // starts past the tallest glyph of this one.
            if (penX_ + bmp.width + 1 > kSize) {
                penX_ = 1;
                penY_ += rowHeight_ + 1;
                rowHeight_ = 0;
            }
            if (penY_ + bmp.height + 1 > kSize) {
                // Full: start over (the next frame re-adds what it uses).
                Log::Warning("GlyphAtlas: full, cleared");
                entries_.clear();
                Clear();
                penX_ = penY_ = 1;
                rowHeight_ = 0;
            }
            // Bitmap row 0 is the top; atlas rows grow upward. Written into the texture itself:
            // a copy of the whole atlas for each new glyph cost more than the glyphs.
            for (int y = 0; y < bmp.height; ++y) {
                for (int x = 0; x < bmp.width; ++x) {
                    // For a bitmap 3 rows high, row 0 lands at penY_ + 2 and row 2 at penY_.
                    const int ay = penY_ + (bmp.height - 1 - y);
                    const std::uint8_t a = bmp.pixels[static_cast<std::size_t>(y) * bmp.width + x];
                    texture_->SetPixel(penX_ + x, ay, Color{1, 1, 1, static_cast<float>(a) / 255});
                }
            }
            e.uvMin = Vec2{static_cast<float>(penX_) / kSize, static_cast<float>(penY_) / kSize};
            e.uvMax = Vec2{static_cast<float>(penX_ + bmp.width) / kSize,
                           static_cast<float>(penY_ + bmp.height) / kSize};
            penX_ += bmp.width + 1;
            rowHeight_ = std::max(rowHeight_, bmp.height);
            dirty_ = true;
        }
        return &entries_.emplace(key, e).first->second;
    }
    // Adds every glyph of `run` that the atlas lacks.
    void Reserve(const UiGlyphRun& run) {
        if (!run.font || !run.layout) return;
        for (const PlacedGlyph& g : run.layout->glyphs)
            Get(*run.font, g.codePoint, PixelSize(g, run.pixelScale));
    }
    // Reserve and the painter must both take the size from here, or their keys would differ and
    // glyphs would be added while drawing. Size 14 at scale 1.5 gives 21; tiny text is held at 1.
    static int PixelSize(const PlacedGlyph& g, float pixelScale) {
        return std::max(1, static_cast<int>(std::lround(g.size * pixelScale)));
    }
    // Uploads pending texels before handing the texture out. After Reserve, the first text batch
    // pays for this and later ones find dirty_ false unless a glyph was added in between.
    std::shared_ptr<Texture2D> Texture() {
        if (dirty_) {
            texture_->Apply(false);
            dirty_ = false;
        }
        return texture_;
    }

  private:
    // Resets the texels only; the caller resets entries_ and the pen. Texels stay white at alpha
    // 0, so filtered glyph edges fade without darkening.
    void Clear() {
        texture_->SetPixels32(std::vector<Color32>(static_cast<std::size_t>(kSize) * kSize,
                                                   Color32{255, 255, 255, 0}));
        dirty_ = true;
    }
    std::shared_ptr<Texture2D> texture_;
    std::map<std::tuple<const Font*, char32_t, int>, Entry> entries_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    bool dirty_ = false;
};

GlyphAtlas& Atlas() {
    static GlyphAtlas atlas;
    return atlas;
}

// Geometry drawn together because its state is equal. The arrays v, uv, uv1 and c run in parallel,
// one element per vertex.
struct Batch {
    std::vector<Vec3> v;
    std::vector<Vec2> uv, uv1;
    std::vector<Color> c;
    std::vector<std::uint32_t> idx;
    std::shared_ptr<Texture> texture;
    const Material* material = nullptr;
    std::optional<Rect> clip;
    bool text = false;

    void Quad(const std::array<Vec3, 4>& corners, const std::array<Vec2, 4>& uvs, Vec2 second,
              const Color& color) {
        const auto base = static_cast<std::uint32_t>(v.size());
        for (int i = 0; i < 4; ++i) {
            v.push_back(corners[static_cast<std::size_t>(i)]);
            uv.push_back(uvs[static_cast<std::size_t>(i)]);
            uv1.push_back(second);
            c.push_back(color);
        }
        // Corners go round the quad, so two triangles sharing the diagonal cover it. The second
        // quad has base 4 and adds 4, 5, 6, 6, 7, 4.
        idx.insert(idx.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
    }
};

// Draws one canvas's items in their order. Add only queues an item; it is drawn when a later one
// needs other state or at Flush. The caller must end with Flush, since destruction draws nothing.
class UiPainter {
  public:
    UiPainter(const FrameUniforms& frame, bool overlay) : frame_(frame), overlay_(overlay) {
        defaultMaterial_ = Material::FromShaderName("UI/Default");
        textMaterial_ = Material::FromShaderName("UI/Text");
    }
    void Add(const UiQuad& q) {
        // Aliasing an empty shared_ptr gives a pointer without ownership, so the texture must live
        // until the batch is flushed.
        std::shared_ptr<Texture> tex =
            q.texture ? std::shared_ptr<Texture>(std::shared_ptr<Texture>{},
                                                 const_cast<Texture*>(q.texture))
                      : nullptr;
        Begin(tex, q.material, q.clip, false);
        batch_.Quad(q.corners, q.uv, q.uv1, q.color);
    }
    void Add(const UiGlyphRun& run) {
        if (!run.font || !run.layout) return;
        GlyphAtlas& atlas = Atlas();
        for (const PlacedGlyph& g : run.layout->glyphs) {
            const GlyphAtlas::Entry* e =
                atlas.Get(*run.font, g.codePoint, GlyphAtlas::PixelSize(g, run.pixelScale));
            // Each glyph carries its own origin, so skipping a blank one shifts nothing.
            if (!e || e->width == 0) continue;
            // Converts bitmap pixels back to layout units. At scale 2, left 4 and width 20 span
            // origin + 2 to origin + 12, while top 30 and height 40 span 5 below the origin to 15
            // above it.
            const float inv = 1.0f / std::max(run.pixelScale, 1e-6f);
            const float x0 = g.origin.x + e->left * inv, x1 = x0 + e->width * inv;
            const float y1 = g.origin.y + e->top * inv, y0 = y1 - e->height * inv;
            const std::array<Vec3, 4> corners = {run.localToWorld.MultiplyPoint3x4({x0, y0, 0}),
                                                 run.localToWorld.MultiplyPoint3x4({x0, y1, 0}),
                                                 run.localToWorld.MultiplyPoint3x4({x1, y1, 0}),
                                                 run.localToWorld.MultiplyPoint3x4({x1, y0, 0})};
            const std::array<Vec2, 4> uvs = {
                Vec2{e->uvMin.x, e->uvMin.y}, Vec2{e->uvMin.x, e->uvMax.y},
                Vec2{e->uvMax.x, e->uvMax.y}, Vec2{e->uvMax.x, e->uvMin.y}};
            Begin(nullptr, run.material, run.clip, true);
            batch_.Quad(corners, uvs, Vec2{}, run.ColorOf(g));
        }
    }
    void Flush() {
        if (batch_.idx.empty()) return;
        GpuDevice& device = GraphicsDevice::Current();
        // The overlay projection maps one unit to one pixel, so the clip rectangle can serve as a
        // scissor as it stands.
        if (batch_.clip && overlay_) {
            const Rect& r = *batch_.clip;
            device.SetScissor(
                true, static_cast<int>(std::floor(r.x)), static_cast<int>(std::floor(r.y)),
                static_cast<int>(std::ceil(r.width)), static_cast<int>(std::ceil(r.height)));
        }
        mesh_.Clear();
        mesh_.SetVertices(std::move(batch_.v));
        mesh_.SetUVs(std::move(batch_.uv));
        mesh_.SetUV2s(std::move(batch_.uv1));
        mesh_.SetColors(std::move(batch_.c));
        mesh_.SetTriangles(std::move(batch_.idx));
        Material& base = batch_.material ? *const_cast<Material*>(batch_.material)
                                         : (batch_.text ? *textMaterial_ : *defaultMaterial_);
        // The texture of the item goes on a per-batch copy so the shared material stays as set.
        Material drawMaterial(base);
        // Text takes the atlas even with its own material. A quad with a material but no texture
        // keeps that material's _MainTex; with neither it gets white, so that its vertex colour
        // shows unchanged.
        if (batch_.text)
            drawMaterial.SetTexture("_MainTex", Atlas().Texture());
        else if (batch_.texture)
            drawMaterial.SetTexture("_MainTex", batch_.texture);
        else if (!batch_.material)
            drawMaterial.SetTexture("_MainTex", Texture2D::Builtin("white"));
        Shader& shader = drawMaterial.shader() ? *drawMaterial.shader() : *Shader::Fallback();
        // Corners are already in world space, hence the identity matrix.
        for (int p = 0; p < shader.passCount(); ++p) {
            DrawMeshPassWithShader(mesh_, 0, Mat4::Identity(), &drawMaterial, shader, p, frame_);
        }
        if (batch_.clip && overlay_) device.SetScissor(false, 0, 0, 0, 0);
        // The vectors were moved from, so start from a fresh batch before more quads are added.
        batch_ = Batch{};
    }

  private:
    // Flushes the pending batch when the next item needs other state. Only neighbours merge:
    // textures A, B, A make three batches, because joining the two A items would change what
    // overlaps what.
    void Begin(std::shared_ptr<Texture> texture, const Material* material,
               const std::optional<Rect>& clip, bool text) {
        const bool same =
            batch_.texture.get() == texture.get() && batch_.material == material &&
            batch_.text == text && batch_.clip.has_value() == clip.has_value() &&
            (!clip || (batch_.clip->x == clip->x && batch_.clip->y == clip->y &&
                       batch_.clip->width == clip->width && batch_.clip->height == clip->height));
        if (!same) Flush();
        batch_.texture = std::move(texture);
        batch_.material = material;
        batch_.clip = clip;
        batch_.text = text;
    }
    const FrameUniforms& frame_;
    bool overlay_;
    Batch batch_;
    Mesh mesh_;
    std::shared_ptr<Material> defaultMaterial_, textMaterial_;
};

}  // namespace

void RenderPipeline::DrawUi(const UiDrawList& list) {
    GpuDevice& device = GraphicsDevice::Current();
    // The frame's new glyphs go into the atlas before anything is drawn, so that it is copied and
    // uploaded once a frame, not once for every text run that brings a glyph (text that scales
    // brings new sizes every frame).
    for (const CanvasDrawList& canvas : list.canvases)
        for (const UiDrawItem& item : canvas.items)
            if (const auto* run = std::get_if<UiGlyphRun>(&item)) Atlas().Reserve(*run);
    for (const CanvasDrawList& canvas : list.canvases) {
        FrameUniforms frame;
        std::shared_ptr<RenderTexture> target = Graphics::ScreenTarget();
        // A screen-camera canvas falls back to overlay when it names no camera and there is no
        // main one. Other canvases without a camera are skipped below.
        const bool overlay = canvas.renderMode == CanvasRenderMode::ScreenOverlay ||
                             (canvas.renderMode == CanvasRenderMode::ScreenCamera &&
                              !canvas.camera && !Camera::main());
        Rect viewport{0, 0, static_cast<float>(target->width()),
                      static_cast<float>(target->height())};
        if (overlay) {
            // One unit is one target pixel, with the origin at the bottom left.
            frame.projection = Mat4::Ortho(0, viewport.width, 0, viewport.height, -1000, 1000);
        } else {
            // A component that is not a Camera casts to null, so its canvas is skipped rather than
            // shown through the main camera.
            const Camera* camera =
                canvas.camera ? dynamic_cast<const Camera*>(canvas.camera) : Camera::main();
            if (!camera) continue;
            if (camera->targetTexture()) target = camera->targetTexture();
            viewport = camera->pixelRect();
            frame.view = camera->worldToCameraMatrix();
            frame.projection = camera->projectionMatrix();
            frame.cameraPosition = camera->transform().position();
        }
        frame.targetWidth = static_cast<int>(viewport.width);
        frame.targetHeight = static_cast<int>(viewport.height);
        device.BindRenderTarget(target->TargetHandle());
        device.SetViewport(static_cast<int>(viewport.x), static_cast<int>(viewport.y),
                           static_cast<int>(viewport.width), static_cast<int>(viewport.height));
        // The painter keeps a reference to frame and is made anew for each canvas, so no batch
        // spans two canvases.
        UiPainter painter(frame, overlay);
        for (const UiDrawItem& item : canvas.items) {
            std::visit([&](const auto& x) { painter.Add(x); }, item);
        }
        painter.Flush();
    }
}

}  // namespace engine
