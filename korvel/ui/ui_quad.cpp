/*
 * Draws one textured quad over the graphic's rectangle and keeps the material informed of its size
 * on screen. The coordinate setters go through SetUv, which marks the mesh dirty so that
 * OnPopulateMesh runs again. Separately, Update measures the quad and passes the size on through
 * set_fwidth.
 */
#include "korvel/ui/ui_quad.h"

#include "engine/core/type_builder.h"
#include "engine/gfx/camera.h"
#include "engine/gfx/material.h"
#include "engine/ui/canvas.h"
#include "korvel/util/utils.h"

namespace korvel {

KORVEL_REGISTER(UIQuad) {
    // These are properties rather than fields, so that setting one runs its setter and dirties the
    // mesh.
    type.Property("uv000", &Self::uv000, &Self::set_uv000);
    type.Property("uv001", &Self::uv001, &Self::set_uv001);
    type.Property("uv010", &Self::uv010, &Self::set_uv010);
    type.Property("uv011", &Self::uv011, &Self::set_uv011);
    type.Property("uv1", &Self::uv1, &Self::set_uv1);
}

void UIQuad::SetUv(engine::Vec2& slot, engine::Vec2 v) {
    if (slot == v) return;
    slot = v;
    SetVerticesDirty();
}

void UIQuad::OnPopulateMesh(engine::UiMesh& mesh) {
    mesh.Clear();
    // The rectangle in local space already starts at (-pivot x width, -pivot y height).
    const engine::Rect r = localRect();
    engine::UiQuad quad;
    // The corners run bottom left, top left, top right, bottom right.
    quad.corners = {engine::Vec3{r.x, r.y, 0}, engine::Vec3{r.x, r.y + r.height, 0},
                    engine::Vec3{r.x + r.width, r.y + r.height, 0},
                    engine::Vec3{r.x + r.width, r.y, 0}};
    // Must follow the corner order above, hence _uv011 before _uv010; swapping them would distort
    // the texture.
    quad.uv = {_uv000, _uv001, _uv011, _uv010};
    quad.uv1 = _uv1;
    quad.color = color();
    mesh.quads.push_back(quad);
}

void UIQuad::Update() {
    // The negated comparison also skips the measuring when the alpha is not a number.
    if (!(InheritedAlpha() > 0)) return;
    const engine::Camera* camera = nullptr;
    if (const engine::Canvas* c = canvas())
        camera = dynamic_cast<const engine::Camera*>(c->worldCamera());
    if (!camera) camera = engine::Camera::main();
    if (!camera) return;
    set_fwidth(Utils::CalculateFragmentWidth(camera, rectTransform()));
}

void UIQuad::set_fwidth(engine::Vec2 v) {
    // An edge-on quad measures (0, 0): the last size stays.
    if (!(v.x > 0 && v.y > 0) || v == _fwidth) return;
    _fwidth = v;
    if (engine::Material* m = material()) m->SetVector("_FWidth", engine::Vec4{v.x, v.y, 0, 0});
}

}  // namespace korvel
