/*
 * Holds mesh data on the CPU side and mirrors it to the graphics device on demand. Setters only
 * change the arrays and raise dirty_; Geometry calls Upload when the data is dirty, nothing was
 * created yet, or the device generation has moved on. Upload interleaves the vertices, joins all
 * sub-meshes into one triangle list and records where each begins in ranges_, which SubMeshRange
 * reads back. Set vertices before indices, because SetIndices checks against the vertices present
 * at that moment.
 */
#include "engine/gfx/mesh.h"

#include "engine/core/log.h"
#include "engine/gfx/graphics_device.h"

namespace engine {

Mesh::~Mesh() {
    // A handle from an earlier generation belongs to a device that has been replaced; passing it
    // to the current one could destroy an unrelated geometry.
    if (geometry_ != 0 && deviceGeneration_ == GraphicsDevice::Generation()) {
        GraphicsDevice::Current().DestroyGeometry(geometry_);
    }
}

void Mesh::SetVertices(std::vector<Vec3> v) {
    vertices_ = std::move(v);
    dirty_ = true;
}
void Mesh::SetNormals(std::vector<Vec3> n) {
    normals_ = std::move(n);
    dirty_ = true;
}
void Mesh::SetUVs(std::vector<Vec2> uv) {
    uv_ = std::move(uv);
    dirty_ = true;
}
void Mesh::SetUV2s(std::vector<Vec2> uv2) {
    uv2_ = std::move(uv2);
    dirty_ = true;
}
void Mesh::SetColors(std::vector<Color> colors) {
    colors_ = std::move(colors);
    dirty_ = true;
}

// Shrinking drops the last sub-meshes with their indices, growing adds empty ones, and a negative
// count acts as 0.
void Mesh::SetSubMeshCount(int count) {
    subMeshes_.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
    dirty_ = true;
}

// All checks run before anything is stored, so a rejected call logs an error and leaves the
// sub-mesh as it was.
void Mesh::SetIndices(std::vector<std::uint32_t> indices, MeshTopology topology, int subMesh) {
    if (subMesh < 0) {
        Log::Error("Mesh::SetIndices(): negative sub-mesh index on \"" + name_ + "\"");
        return;
    }
    for (std::uint32_t i : indices) {
        if (i >= vertices_.size()) {
            Log::Error("Mesh::SetIndices(): index " + std::to_string(i) + " out of range (" +
                       std::to_string(vertices_.size()) + " vertices) on \"" + name_ + "\"");
            return;
        }
    }
    const std::size_t per = topology == MeshTopology::Quads ? 4 : 3;
    // Five indices as triangles leave a remainder of 2 and are refused; an empty list passes and
    // empties the sub-mesh.
    if (indices.size() % per != 0) {
        Log::Error("Mesh::SetIndices(): " + std::to_string(indices.size()) +
                   " indices is not a whole number of " +
                   (topology == MeshTopology::Quads ? "quads" : "triangles") + " on \"" + name_ +
                   "\"");
        return;
    }
    // Gaps are filled with empty sub-meshes: setting index 2 on a mesh without any also creates 0
    // and 1.
    if (static_cast<std::size_t>(subMesh) >= subMeshes_.size()) {
        subMeshes_.resize(static_cast<std::size_t>(subMesh) + 1);
    }
    subMeshes_[static_cast<std::size_t>(subMesh)] = SubMesh{std::move(indices), topology};
    dirty_ = true;
}

const std::vector<std::uint32_t>& Mesh::GetIndices(int subMesh) const {
    // The function returns a reference, so an invalid index needs an empty list that outlives the
    // call.
    static const std::vector<std::uint32_t> none;
    if (subMesh < 0 || subMesh >= subMeshCount()) return none;
    return subMeshes_[static_cast<std::size_t>(subMesh)].indices;
}

MeshTopology Mesh::GetTopology(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) return MeshTopology::Triangles;
    return subMeshes_[static_cast<std::size_t>(subMesh)].topology;
}

// SetVertices does not call this, so run it after changing the vertices if the bounds matter.
void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds{};
        return;
    }
    // Starts from a real vertex, not from zero; otherwise a mesh lying wholly at x 5 to 8 would
    // get bounds reaching back to 0.
    Vec3 lo = vertices_[0], hi = vertices_[0];
    for (const Vec3& v : vertices_) {
        lo = Min(lo, v);
        hi = Max(hi, v);
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

// Sums the normals of the faces around each vertex and normalizes at the end. The cross product's
// length is twice the triangle's area, so larger faces weigh more. Faces sharing a vertex index
// are smoothed together; a hard edge needs separate vertices, as in Cube.
void Mesh::RecalculateNormals() {
    std::vector<Vec3> n(vertices_.size(), Vec3::Zero());
    auto addTriangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        // Clockwise front faces in a left-handed frame: normal = (b - a) x (c - a).
        const Vec3 face = Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        n[a] += face;
        n[b] += face;
        n[c] += face;
    };
    for (const SubMesh& s : subMeshes_) {
        if (s.topology == MeshTopology::Quads) {
            for (std::size_t i = 0; i + 3 < s.indices.size(); i += 4) {
                // Splits the quad along the same diagonal as Upload, so the normals match the
                // triangles drawn.
                addTriangle(s.indices[i], s.indices[i + 1], s.indices[i + 2]);
                addTriangle(s.indices[i + 2], s.indices[i + 3], s.indices[i]);
            }
        } else {
            for (std::size_t i = 0; i + 2 < s.indices.size(); i += 3) {
                addTriangle(s.indices[i], s.indices[i + 1], s.indices[i + 2]);
            }
        }
    }
    for (Vec3& v : n) v = v.normalized();
    normals_ = std::move(n);
    dirty_ = true;
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    uv2_.clear();
    colors_.clear();
    subMeshes_.clear();
    dirty_ = true;
}

std::shared_ptr<Mesh> Mesh::Quad(float size) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetName("Quad");
    const float h = size * 0.5f;
    // Corners run clockwise seen from -z. For the first triangle, (0, 2h, 0) x (2h, 2h, 0) = (0,
    // 0, -4h²), which agrees with the normals of (0, 0, -1) set next.
    mesh->SetVertices({{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}});
    mesh->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    mesh->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    mesh->SetTriangles({0, 1, 2, 2, 3, 0});
    mesh->RecalculateBounds();
    return mesh;
}

// Each face has four vertices of its own, 24 in total, so normals stay flat and every face spans
// the full UV range.
std::shared_ptr<Mesh> Mesh::Cube(float size) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetName("Cube");
    const float h = size * 0.5f;
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<std::uint32_t> idx;
    // Each face: normal, and the face's right and up axes (seen from outside).
    const Vec3 faces[6][3] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const auto& f : faces) {
        // The up axis crossed with the right axis must give the face normal, or the winding turns
        // inward. For size 2, the first face's first corner c - r - u is (-1, -1, -1).
        const Vec3 c = f[0] * h, r = f[1] * h, u = f[2] * h;
        // Offset of this face's vertices: the second face has base 4 and adds indices 4, 5, 6, 6,
        // 7, 4.
        const auto base = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {c - r - u, c - r + u, c + r + u, c + r - u});
        n.insert(n.end(), {f[0], f[0], f[0], f[0]});
        uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        idx.insert(idx.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
    }
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    mesh->SetUVs(std::move(uv));
    mesh->SetTriangles(std::move(idx));
    mesh->RecalculateBounds();
    return mesh;
}

void Mesh::Upload() {
    const std::size_t count = vertices_.size();
    std::vector<float> data;
    data.reserve(count * kVertexFloats);
    // An attribute is used only when it has exactly one entry per vertex; otherwise the whole
    // array is replaced by the defaults below.
    const bool hasN = normals_.size() == count, hasUV = uv_.size() == count,
               hasUV2 = uv2_.size() == count, hasC = colors_.size() == count;
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 p = vertices_[i];
        const Vec3 nn = hasN ? normals_[i] : Vec3{0, 0, -1};
        const Vec2 t0 = hasUV ? uv_[i] : Vec2{0, 0};
        const Vec2 t1 = hasUV2 ? uv2_[i] : Vec2{0, 0};
        const Color c = hasC ? colors_[i] : Color::White();
        // This order of 14 floats (position, normal, two UV sets, colour) is the vertex layout
        // handed to the device, so it must change together with whatever reads it.
        data.insert(data.end(),
                    {p.x, p.y, p.z, nn.x, nn.y, nn.z, t0.x, t0.y, t1.x, t1.y, c.r, c.g, c.b, c.a});
    }
    std::vector<std::uint32_t> tris;
    ranges_.clear();
    for (const SubMesh& s : subMeshes_) {
        // ranges_ holds a first and a count per sub-mesh, measured after quads became triangles.
        // One quad followed by one triangle gives {0, 6, 6, 3}.
        const auto first = static_cast<std::uint32_t>(tris.size());
        if (s.topology == MeshTopology::Quads) {
            for (std::size_t i = 0; i + 3 < s.indices.size(); i += 4) {
                tris.insert(tris.end(), {s.indices[i], s.indices[i + 1], s.indices[i + 2],
                                         s.indices[i + 2], s.indices[i + 3], s.indices[i]});
            }
        } else {
            tris.insert(tris.end(), s.indices.begin(), s.indices.end());
        }
        ranges_.push_back(first);
        ranges_.push_back(static_cast<std::uint32_t>(tris.size()) - first);
    }
    // Indices that point past a shrunk vertex list are not drawn.
    for (std::uint32_t i : tris) {
        // One bad index empties the list for the whole mesh, not just its own sub-mesh. The counts
        // go to 0 while the pairs stay in place, so {0, 6, 6, 3} becomes {0, 0, 6, 0}.
        if (i >= count) {
            tris.clear();
            for (std::size_t r = 1; r < ranges_.size(); r += 2) ranges_[r] = 0;
            break;
        }
    }
    GpuDevice& device = GraphicsDevice::Current();
    // After a device change the old handle means nothing to the new device, so geometry is created
    // afresh instead of updated.
    if (geometry_ == 0 || deviceGeneration_ != GraphicsDevice::Generation()) {
        geometry_ = device.CreateGeometry(data, tris);
        deviceGeneration_ = GraphicsDevice::Generation();
    } else {
        device.UpdateGeometry(geometry_, data, tris);
    }
    dirty_ = false;
}

GpuHandle Mesh::Geometry() {
    if (dirty_ || geometry_ == 0 || deviceGeneration_ != GraphicsDevice::Generation()) Upload();
    return geometry_;
}

void Mesh::SubMeshRange(int subMesh, std::uint32_t& first, std::uint32_t& count) {
    // Must come first: it may run Upload, which rebuilds ranges_.
    Geometry();
    first = 0;
    count = 0;
    const auto i = static_cast<std::size_t>(subMesh) * 2;
    // A negative index has wrapped to a huge `i` by now, so the sign is tested on `subMesh`
    // itself. Invalid indices report an empty range; index 1 reads entries 2 and 3.
    if (subMesh < 0 || i + 1 >= ranges_.size()) return;
    first = ranges_[i];
    count = ranges_[i + 1];
}

}  // namespace engine
