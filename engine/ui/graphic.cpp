/*
 * Gives UI graphics a cached mesh, draw items and a hit test, and builds the quads for images. The
 * mesh stays in local space and is rebuilt by mesh() only when marked dirty or when the rectangle
 * changes; AppendDrawItems then moves copies of its quads into world space and applies the fading.
 * Moving or fading a graphic therefore needs no rebuild, while a new colour does, as image quads
 * carry it.
 */
#include "engine/ui/graphic.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/group_opacity.h"
#include "engine/ui/type_cast.h"
#include "engine/ui/ui_rect.h"

namespace engine {

void Graphic::SetColor(Color c) {
    if (c == color_) return;
    color_ = c;
    SetVerticesDirty();
}

float Graphic::InheritedAlpha() const {
    return EffectiveGroupState(sceneObject()).alpha;
}

Color Graphic::DrawColor() const {
    return color_.WithAlpha(color_.a * rendererAlpha_ * InheritedAlpha());
}

UIRect* Graphic::rectTransform() const {
    return As<UIRect>(&transform());
}
Canvas* Graphic::canvas() const {
    return FindCanvas(sceneObject());
}

Rect Graphic::localRect() const {
    if (UIRect* r = rectTransform()) return r->rect();
    return {};
}

const UiMesh& Graphic::mesh() {
    const Rect r = localRect();
    if (verticesDirty_ || !(r == meshRect_)) {
        meshRect_ = r;
        mesh_.Clear();
        OnPopulateMesh(mesh_);
        verticesDirty_ = false;
        ++meshBuildCount_;
    }
    return mesh_;
}

void Graphic::AppendDrawItems(std::vector<UiDrawItem>& out, float groupAlpha) {
    const UiMesh& m = mesh();
    if (m.quads.empty()) return;
    const Mat4& toWorld = transform().localToWorld();
    // The quads of an image already hold the alpha of color_, so only the other two factors are
    // applied: 0.5 in the colour, 0.5 for the renderer and 0.8 for the group give 0.2.
    const float alpha = rendererAlpha_ * groupAlpha;
    for (const UiQuad& q : m.quads) {
        UiQuad w = q;
        for (auto& c : w.corners) c = toWorld.MultiplyPoint3x4(c);
        w.color.a *= alpha;
        // A material set on the quad itself wins over the graphic's own.
        if (!w.material) w.material = material_.get();
        out.emplace_back(w);
    }
}

bool Graphic::HitTest(Vec2 screen, const UiCameraView* camera) const {
    const Rect r = localRect();
    if (r.width <= 0 || r.height <= 0) return false;
    if (!camera) {
        // Overlay: the world corners seen straight along z are the screen area.
        const auto c = WorldCorners(transform().localToWorld(), r);
        // The point is inside when it lies on the same side of all four edges. For a square from 0
        // to 10, (15, 5) gets opposite signs from the left and right edges and is outside.
        // Accepting either sign lets mirrored rectangles work, and a zero, on an edge line, counts
        // for neither side.
        bool pos = false, neg = false;
        for (int i = 0; i < 4; ++i) {
            const Vec3 a = c[i], b = c[(i + 1) % 4];
            const float cross = (b.x - a.x) * (screen.y - a.y) - (b.y - a.y) * (screen.x - a.x);
            pos = pos || cross > 0;
            neg = neg || cross < 0;
        }
        return !(pos && neg);
    }
    return RectContainsScreenPoint(transform().localToWorld(), r, screen, camera);
}

void UIImage::OnPopulateMesh(UiMesh& mesh) {
    mesh.Clear();
    const Rect r = localRect();
    const Rect uv = uvRect_;
    auto addQuad = [&](Rect area, Rect tex) {
        // Drops empty cells, so a border on the left alone gives two quads and not nine.
        if (area.width <= 0 || area.height <= 0) return;
        UiQuad q;
        // The identity matrix keeps the corners local; AppendDrawItems applies the real transform
        // later.
        q.corners = WorldCorners(Mat4::Identity(), area);
        q.uv = {Vec2{tex.xMin(), tex.yMin()}, Vec2{tex.xMin(), tex.yMax()},
                Vec2{tex.xMax(), tex.yMax()}, Vec2{tex.xMax(), tex.yMin()}};
        q.color = color_;
        q.texture = texture_.get();
        mesh.quads.push_back(q);
    };
    const bool sliced = border_.x > 0 || border_.y > 0 || border_.z > 0 || border_.w > 0;
    if (!sliced) {
        addQuad(r, uv);
        return;
    }
    // Border sizes in local units, shrunk together when the rectangle is smaller than both.
    float left = border_.x, bottom = border_.y, right = border_.z, top = border_.w;
    if (left + right > r.width && left + right > 0) {
        // Both sides shrink by the same factor: borders of 30 and 10 in a width of 20 become 15
        // and 5, leaving an empty middle column.
        const float k = r.width / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > r.height && bottom + top > 0) {
        const float k = r.height / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const float xs[4] = {r.xMin(), r.xMin() + left, r.xMax() - right, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + bottom, r.yMax() - top, r.yMax()};
    // The texture cuts are fractions of the uv rectangle and do not follow the shrinking above, so
    // a shrunk border still shows its whole strip of texture, squeezed.
    const float us[4] = {uv.xMin(), uv.xMin() + borderUv_.x * uv.width,
                         uv.xMax() - borderUv_.z * uv.width, uv.xMax()};
    const float vs[4] = {uv.yMin(), uv.yMin() + borderUv_.y * uv.height,
                         uv.yMax() - borderUv_.w * uv.height, uv.yMax()};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            addQuad(Rect::MinMax(xs[i], ys[j], xs[i + 1], ys[j + 1]),
                    Rect::MinMax(us[i], vs[j], us[i + 1], vs[j + 1]));
}

}  // namespace engine
