#pragma once
// Mesh files: a small binary format for meshes that content tools make (".kmesh"). Little-endian:
//   "KMSH", u32 version (1), u32 vertex count V, u32 index count I, u32 flags
//   (1 normals, 2 colours, 4 uvs), then V positions (3 floats), V normals (3 floats) when flagged,
//   V colours (4 floats) when flagged, V uvs (2 floats) when flagged, I triangle indices (u32).
// A scene names one by resource path as a MeshFilter's mesh ("meshes/bridge").
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/mesh.h"

namespace engine {

// Mesh contents as plain arrays: what a tool writes and a loader reads.
struct MeshData {
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;  // empty or one per vertex
    std::vector<Color> colors;  // empty or one per vertex
    std::vector<Vec2> uv;       // empty or one per vertex
    std::vector<std::uint32_t> triangles;
};

// Encodes mesh data; false with `error` set when the arrays do not fit together.
bool EncodeMesh(const MeshData& data, std::vector<std::uint8_t>& out, std::string& error);
// Decodes mesh data; false with `error` set on a truncated, foreign or inconsistent file.
bool DecodeMesh(const std::vector<std::uint8_t>& bytes, MeshData& out, std::string& error);
// A mesh made from decoded data, with its bounds.
std::shared_ptr<Mesh> MakeMesh(MeshData data, std::string name);

}  // namespace engine
