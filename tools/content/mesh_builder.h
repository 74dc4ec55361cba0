#pragma once
// Low-poly, flat-shaded meshes for the experience's places: every face gets its own vertices,
// its face normal and one colour, so the lit vertex-colour shader shades each facet evenly.
// Model space: x right, y up, z away from the viewer; one unit is the label's width.
#include <cstdint>
#include <vector>

#include "engine/gfx/mesh_file.h"

namespace tools::content {

using engine::Color;
using engine::Vec3;

// An sRGB colour from 0xRRGGBB.
Color Hex(std::uint32_t rgb);

class MeshBuilder {
  public:
    // One triangle, counter-clockwise seen from the side its normal points to.
    void Triangle(Vec3 a, Vec3 b, Vec3 c, Color color);
    // A quad a b c d (two triangles a b c, a c d).
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color);
    // An axis-aligned box from its centre and size.
    void Box(Vec3 center, Vec3 size, Color color);
    // A box between two points with a square cross-section of `thickness` (beams, cables).
    void Beam(Vec3 from, Vec3 to, float thickness, Color color);
    // A cone or a frustum around the y axis: `sides` facets, base at `base`, apex radius
    // `topRadius`.
    void Frustum(Vec3 base, float radius, float topRadius, float height, int sides, Color color,
                 float turn = 0);
    // A flat disc facing -z (towards the viewer), centred at `center`.
    void DiscFacingViewer(Vec3 center, float radius, int sides, Color color);
    // A ground sheet on y = `y` from (x0, z0) to (x1, z1), split into cells whose heights come
    // from `height(x, z)` and colours from `color(x, z, h)`.
    template <class H, class C>
    void Terrain(float x0, float z0, float x1, float z1, int nx, int nz, H height, C color);
    // Everything added since `start`, moved by `offset`, scaled about the origin first.
    void Transform(std::size_t start, float scale, Vec3 offset);
    std::size_t size() const { return data_.vertices.size(); }

    const engine::MeshData& data() const { return data_; }

  private:
    engine::MeshData data_;
};

template <class H, class C>
void MeshBuilder::Terrain(float x0, float z0, float x1, float z1, int nx, int nz, H height,
                          C color) {
    auto at = [&](int i, int k) {
        const float x = x0 + (x1 - x0) * float(i) / float(nx);
        const float z = z0 + (z1 - z0) * float(k) / float(nz);
        return Vec3(x, height(x, z), z);
    };
    for (int k = 0; k < nz; ++k)
        for (int i = 0; i < nx; ++i) {
            const Vec3 a = at(i, k), b = at(i, k + 1), c = at(i + 1, k + 1), d = at(i + 1, k);
            const Vec3 m1 = (a + b + c) * (1.0f / 3), m2 = (a + c + d) * (1.0f / 3);
            Triangle(a, b, c, color(m1.x, m1.z, m1.y));
            Triangle(a, c, d, color(m2.x, m2.z, m2.y));
        }
}

}  // namespace tools::content
