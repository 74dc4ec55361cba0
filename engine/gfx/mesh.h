#pragma once
// Meshes: vertices, normals, two texture-coordinate sets, colours and sub-meshes of triangles or
// quads (quads are drawn as two triangles: indices a b c d -> a b c, c d a), with bounds.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/bounds.h"
#include "engine/gfx/gpu_device.h"
#include "engine/gfx/math_types.h"

namespace engine {

enum class MeshTopology { Triangles, Quads };

class Mesh {
  public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Vertex data. Normals, uvs and colours are optional; when given, they must match the vertex
    // count at draw time (otherwise defaults are used: normal (0, 0, -1), uv (0, 0), white).
    const std::vector<Vec3>& vertices() const { return vertices_; }
    void SetVertices(std::vector<Vec3> v);
    const std::vector<Vec3>& normals() const { return normals_; }
    void SetNormals(std::vector<Vec3> n);
    const std::vector<Vec2>& uv() const { return uv_; }
    void SetUVs(std::vector<Vec2> uv);
    const std::vector<Vec2>& uv2() const { return uv2_; }
    void SetUV2s(std::vector<Vec2> uv2);
    const std::vector<Color>& colors() const { return colors_; }
    void SetColors(std::vector<Color> colors);
    int vertexCount() const { return static_cast<int>(vertices_.size()); }

    // Sub-meshes. SetIndices grows the sub-mesh list as needed; indices out of range are
    // refused with an error (the sub-mesh keeps its old indices).
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    void SetSubMeshCount(int count);
    void SetIndices(std::vector<std::uint32_t> indices, MeshTopology topology, int subMesh = 0);
    void SetTriangles(std::vector<std::uint32_t> indices, int subMesh = 0) {
        SetIndices(std::move(indices), MeshTopology::Triangles, subMesh);
    }
    const std::vector<std::uint32_t>& GetIndices(int subMesh = 0) const;
    MeshTopology GetTopology(int subMesh = 0) const;

    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& b) { bounds_ = b; }
    // Bounds from the vertices (an empty mesh gets a zero box at the origin).
    void RecalculateBounds();
    // Smooth normals from the triangles (area weighted).
    void RecalculateNormals();
    // Drops every vertex and sub-mesh.
    void Clear();

    // A unit quad in the xy plane facing -z (towards a default camera), uv 0..1, centred.
    static std::shared_ptr<Mesh> Quad(float size = 1.0f);
    // An axis-aligned cube of edge `size`, centred, with face normals and per-face uvs.
    static std::shared_ptr<Mesh> Cube(float size = 1.0f);

    // Device geometry (uploaded when changed) and the triangle index range of a sub-mesh.
    GpuHandle Geometry();
    void SubMeshRange(int subMesh, std::uint32_t& first, std::uint32_t& count);

  private:
    struct SubMesh {
        std::vector<std::uint32_t> indices;
        MeshTopology topology = MeshTopology::Triangles;
    };
    void Upload();
    std::string name_;
    std::vector<Vec3> vertices_, normals_;
    std::vector<Vec2> uv_, uv2_;
    std::vector<Color> colors_;
    std::vector<SubMesh> subMeshes_;
    Bounds bounds_;
    GpuHandle geometry_ = 0;
    std::uint64_t deviceGeneration_ = 0;
    std::vector<std::uint32_t> ranges_;  // first, count per sub-mesh (triangles)
    bool dirty_ = true;
};

}  // namespace engine
