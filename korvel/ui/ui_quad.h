#pragma once
// UIQuad: a UI graphic drawing one quad over its rectangle, with its own texture coordinates per
// corner and a second coordinate shared by all four, so a material can map any four points of a
// texture onto it. While visible it measures its size on the screen and hands it to its material
// as "_FWidth" (width, height, 0, 0) whenever that size changes.
#include "engine/math/vec.h"
#include "engine/ui/graphic.h"

namespace korvel {

class UIQuad : public engine::Graphic {
    KORVEL_TYPE(UIQuad, engine::Graphic);

  public:
    UIQuad() = default;

    // Corner coordinates: the digits are the corner's x (0 left, 1 right) and y (0 bottom, 1 top).
    // Setting a different value marks the mesh for rebuilding; an equal one does nothing.
    engine::Vec2 uv000() const { return _uv000; }
    void set_uv000(engine::Vec2 v) { SetUv(_uv000, v); }
    engine::Vec2 uv001() const { return _uv001; }
    void set_uv001(engine::Vec2 v) { SetUv(_uv001, v); }
    engine::Vec2 uv010() const { return _uv010; }
    void set_uv010(engine::Vec2 v) { SetUv(_uv010, v); }
    engine::Vec2 uv011() const { return _uv011; }
    void set_uv011(engine::Vec2 v) { SetUv(_uv011, v); }
    // The second texture coordinates, the same on every corner.
    engine::Vec2 uv1() const { return _uv1; }
    void set_uv1(engine::Vec2 v) { SetUv(_uv1, v); }

    // The on-screen size last sent to the material ((64, 64) before the first measurement).
    engine::Vec2 fwidth() const { return _fwidth; }

  protected:
    void OnPopulateMesh(engine::UiMesh& mesh) override;
    void Update() override;

  private:
    void SetUv(engine::Vec2& slot, engine::Vec2 v);
    void set_fwidth(engine::Vec2 v);

    engine::Vec2 _uv000{0, 0};
    engine::Vec2 _uv001{0, 1};
    engine::Vec2 _uv010{1, 0};
    engine::Vec2 _uv011{1, 1};
    engine::Vec2 _uv1{0, 0};
    engine::Vec2 _fwidth{64, 64};
};

}  // namespace korvel
