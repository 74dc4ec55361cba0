/*
 * Breaks simple solids down into flat-shaded triangles collected in one growing mesh. The shapes
 * all end in Triangle, which appends positions, normals, colours and indices together and so keeps
 * the arrays in step. Corner order decides which way a face points, so each shape passes its
 * corners with the outside in mind. Transform then edits positions already stored, starting from a
 * vertex index that a caller can take from size() before adding a part.
 */
#include "tools/content/mesh_builder.h"

#include <cmath>

namespace tools::content {

// Channels are only scaled to 0..1, with no gamma conversion: 0xC8A25A gives 200/255, 162/255 and
// 90/255, about 0.78, 0.64 and 0.35.
Color Hex(std::uint32_t rgb) {
    return Color(float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f,
                 float(rgb & 0xFF) / 255.0f, 1);
}

void MeshBuilder::Triangle(Vec3 a, Vec3 b, Vec3 c, Color color) {
    // Left-handed engine space: the front face winds clockwise as seen by the viewer; the normal
    // is (b - a) x (c - a) for a winding that looks counter-clockwise from the normal's side.
    const Vec3 n = engine::Cross(b - a, c - a).normalized();
    // Taken before the vertices are pushed, so it is the index of the first new one: the second
    // triangle of a mesh uses 3, 4 and 5.
    const auto base = static_cast<std::uint32_t>(data_.vertices.size());
    for (const Vec3& v : {a, b, c}) {
        data_.vertices.push_back(v);
        data_.normals.push_back(n);
        data_.colors.push_back(color);
    }
    data_.triangles.insert(data_.triangles.end(), {base, base + 1, base + 2});
}

// Corners must follow the outline, since the split runs along a-c. Each half computes its own
// normal, so a quad that is not planar shows a crease there.
void MeshBuilder::Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Color color) {
    Triangle(a, b, c, color);
    Triangle(a, c, d, color);
}

void MeshBuilder::Box(Vec3 c, Vec3 s, Color color) {
    const float x0 = c.x - s.x / 2, x1 = c.x + s.x / 2, y0 = c.y - s.y / 2, y1 = c.y + s.y / 2;
    const float z0 = c.z - s.z / 2, z1 = c.z + s.z / 2;
    // The digits stand for x, y and z: 0 is the low side and 1 the high side, so p011 is low x,
    // high y, high z.
    const Vec3 p000(x0, y0, z0), p001(x0, y0, z1), p010(x0, y1, z0), p011(x0, y1, z1);
    const Vec3 p100(x1, y0, z0), p101(x1, y0, z1), p110(x1, y1, z0), p111(x1, y1, z1);
    Quad(p000, p010, p110, p100, color);  // front (-z)
    Quad(p101, p111, p011, p001, color);  // back (+z)
    Quad(p001, p011, p010, p000, color);  // left (-x)
    Quad(p100, p110, p111, p101, color);  // right (+x)
    Quad(p010, p011, p111, p110, color);  // top (+y)
    Quad(p001, p000, p100, p101, color);  // bottom (-y)
}

void MeshBuilder::Beam(Vec3 from, Vec3 to, float t, Color color) {
    const Vec3 axis = (to - from).normalized();
    // The helper direction must not be parallel to the beam or the cross product vanishes. Beams
    // within about 26 degrees of vertical (|axis.y| > 0.9) therefore use x instead of y. The two
    // end points must differ, or there is no axis.
    Vec3 side =
        engine::Cross(axis, std::fabs(axis.y) > 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0)).normalized();
    Vec3 up = engine::Cross(side, axis).normalized();
    side = side * (t / 2);
    up = up * (t / 2);
    const Vec3 a0 = from - side - up, a1 = from + side - up, a2 = from + side + up,
               a3 = from - side + up;
    const Vec3 b0 = to - side - up, b1 = to + side - up, b2 = to + side + up, b3 = to - side + up;
    // Wound so that each face's normal points out of the beam.
    Quad(a0, b0, b1, a1, color);
    Quad(a1, b1, b2, a2, color);
    Quad(a2, b2, b3, a3, color);
    Quad(a3, b3, b0, a0, color);
    Quad(a0, a1, a2, a3, color);
    Quad(b1, b0, b3, b2, color);
}

void MeshBuilder::Frustum(Vec3 base, float r0, float r1, float h, int sides, Color color,
                          float turn) {
    const float kTau = 6.2831853f;
    for (int i = 0; i < sides; ++i) {
        // The turn is in radians and rotates the facets about the y axis without moving the base.
        const float a0 = turn + kTau * float(i) / float(sides),
                    a1 = turn + kTau * float(i + 1) / float(sides);
        const Vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
        const Vec3 b0 = base + d0 * r0, b1 = base + d1 * r0;
        const Vec3 t0 = base + Vec3(0, h, 0) + d0 * r1, t1 = base + Vec3(0, h, 0) + d1 * r1;
        // With a zero top radius t0 and t1 coincide, so one triangle forms the side and the top
        // cap is dropped. A 7-sided cone takes 14 triangles, while a 7-sided frustum takes 28.
        if (r1 <= 0)
            Triangle(b1, b0, t0, color);
        else
            Quad(b1, b0, t0, t1, color);
        Triangle(base, b0, b1, color);  // bottom
        if (r1 > 0) Triangle(base + Vec3(0, h, 0), t1, t0, color);
    }
}

void MeshBuilder::DiscFacingViewer(Vec3 c, float r, int sides, Color color) {
    const float kTau = 6.2831853f;
    for (int i = 0; i < sides; ++i) {
        const float a0 = kTau * float(i) / float(sides), a1 = kTau * float(i + 1) / float(sides);
        const Vec3 p0 = c + Vec3(std::cos(a0), std::sin(a0), 0) * r,
                   p1 = c + Vec3(std::cos(a1), std::sin(a1), 0) * r;
        // The angle runs counter-clockwise in x and y, so p1 goes before p0 to turn the normal
        // towards -z.
        Triangle(c, p1, p0, color);
    }
}

void MeshBuilder::Transform(std::size_t start, float scale, Vec3 offset) {
    // Normals stay as they are, because a positive uniform scale and a shift do not change
    // directions. A start at or past the vertex count changes nothing.
    for (std::size_t i = start; i < data_.vertices.size(); ++i)
        data_.vertices[i] = data_.vertices[i] * scale + offset;
}

}  // namespace tools::content
