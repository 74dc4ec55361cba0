#pragma once
// A drawn UI element: colour, material, whether it takes touches (touch target), and the renderer
// alpha (set by fades of this graphic alone). It builds its geometry in its rectangle's local
// space when its vertices are marked dirty; the canvas turns that into the frame's draw list.
// Change colour, alphas and material through the setters (registered properties use them):
// they tell the canvases, which otherwise reuse last frame's items.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/scene/asset.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/scene_object.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/rect_math.h"
#include "engine/ui/ui_change.h"

namespace engine {

class Canvas;
class UIRect;

// Geometry of a graphic in its local space: quads whose corners are local points (z = 0).
struct UiMesh {
    std::vector<UiQuad> quads;
    void Clear() { quads.clear(); }
};

class Graphic : public Behaviour {
    KORVEL_TYPE(Graphic, Behaviour);

    Graphic() = default;

    Color color() const { return color_; }
    void SetColor(Color c);
    float alpha() const { return color_.a; }
    void SetAlpha(float a) { SetColor(color_.WithAlpha(a)); }
    // The material drawn with (null: the UI default); the renderer's type, held opaquely here.
    Material* material() const { return material_.get(); }
    void SetMaterial(std::shared_ptr<Material> m) {
        material_ = Asset<Material>({}, std::move(m));
        SetVerticesDirty();
    }
    // Whether hit tests consider this graphic (a fully transparent touch target still catches).
    bool touchTarget() const { return touchTarget_; }
    void SetTouchTarget(bool v) { touchTarget_ = v; }
    // The renderer alpha: multiplies this graphic only.
    float rendererAlpha() const { return rendererAlpha_; }
    void SetRendererAlpha(float a) {
        if (a == rendererAlpha_) return;
        rendererAlpha_ = a;
        MarkUiChanged();
    }
    // Alpha applied by the groups on and above this object.
    float InheritedAlpha() const;
    // Colour as drawn: colour x renderer alpha x group alpha (alpha only).
    Color DrawColor() const;

    // The element's UI rectangle (null when its transform is a plain one).
    UIRect* rectTransform() const;
    Canvas* canvas() const;
    // The rectangle in local space (empty without a UI rectangle).
    Rect localRect() const;

    // Asks for the geometry to be rebuilt before the next draw.
    void SetVerticesDirty() {
        verticesDirty_ = true;
        ++contentVersion_;
        MarkUiChanged();
    }
    bool verticesDirty() const { return verticesDirty_; }
    // A number that moves whenever the draw items may change for a reason other than the pose,
    // the rectangle, the colour, the alphas or the material: SetVerticesDirty, and new content in
    // subclasses. The canvas keeps each graphic's draw items until one of these changes.
    virtual std::uint64_t contentVersion() { return contentVersion_; }
    // The current geometry, rebuilt when dirty or when the rectangle changed size.
    const UiMesh& mesh();
    // Times the geometry was rebuilt.
    int meshBuildCount() const { return meshBuildCount_; }

    // Appends this graphic's draw items (world space) for the frame; `groupAlpha` is the alpha
    // the groups above impose (InheritedAlpha()).
    virtual void AppendDrawItems(std::vector<UiDrawItem>& out, float groupAlpha);
    void AppendDrawItems(std::vector<UiDrawItem>& out) { AppendDrawItems(out, InheritedAlpha()); }
    // True when a screen point hits this graphic (its rectangle by default). Overrides refine the
    // rectangle test (a shape, an alpha threshold): the event system asks a graphic of an overlay
    // canvas only when its rectangle's screen bounds hold the point.
    virtual bool HitTest(Vec2 screen, const UiCameraView* camera) const;

    // Registered fields.
    Color color_ = Color::White();
    Asset<Material> material_;
    bool touchTarget_ = true;
    float rendererAlpha_ = 1;

  protected:
    // Builds the geometry in local space; the default builds nothing.
    virtual void OnPopulateMesh(UiMesh& mesh) { mesh.Clear(); }

  private:
    UiMesh mesh_;
    Rect meshRect_;
    bool verticesDirty_ = true;
    int meshBuildCount_ = 0;
    std::uint64_t contentVersion_ = 1;
};

// A rectangle filled with a texture or a solid colour.
class UIImage : public Graphic {
    KORVEL_TYPE(UIImage, Graphic);

    UIImage() = default;
    Texture* texture() const { return texture_.get(); }
    void SetTexture(std::shared_ptr<Texture> t) {
        texture_ = Asset<Texture>({}, std::move(t));
        SetVerticesDirty();
    }
    // Part of the texture shown (normalised; default the whole texture).
    Rect uvRect() const { return uvRect_; }
    void SetUvRect(Rect r) {
        uvRect_ = r;
        SetVerticesDirty();
    }
    // Nine-slice borders (left, bottom, right, top) in local units: the corners keep this size,
    // the edges stretch along one axis and the middle along both. Zero: one stretched quad.
    Vec4 border() const { return border_; }
    void SetBorder(Vec4 b) {
        border_ = b;
        SetVerticesDirty();
    }
    // The same borders as fractions of the texture (left, bottom, right, top), so a picture with
    // 24 px corners of 64 gives 0.375; zero takes the corners of the uv rectangle as they are.
    Vec4 borderUv() const { return borderUv_; }
    void SetBorderUv(Vec4 b) {
        borderUv_ = b;
        SetVerticesDirty();
    }

    Asset<Texture> texture_;
    Rect uvRect_{0, 0, 1, 1};
    Vec4 border_;
    Vec4 borderUv_;

  protected:
    void OnPopulateMesh(UiMesh& mesh) override;
};

}  // namespace engine
