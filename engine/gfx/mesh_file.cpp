/*
 * Turns mesh arrays into one flat little-endian byte stream, reads such a stream back, and builds
 * a Mesh from the result. EncodeMesh and DecodeMesh walk the arrays in the same order, so a layout
 * change on one side must be mirrored on the other. Both check their input and report through
 * `error`, and on failure they leave `out` as it was. MakeMesh then moves the decoded arrays into
 * a Mesh.
 */
#include "engine/gfx/mesh_file.h"

#include <cstring>

namespace engine {
namespace {

constexpr char kMagic[4] = {'K', 'M', 'S', 'H'};
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kNormals = 1, kColors = 2, kUvs = 4;
// The magic plus four u32 fields (version, vertex count, index count, flags): 20 bytes.
constexpr std::size_t kHeaderSize = 4 + 4 * 4;

// Shifting rather than copying memory fixes the byte order on any host: 0x01020304 is written as
// 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutFloat(std::vector<std::uint8_t>& out, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(out, v);
}

// Reads little-endian words from a byte buffer; every read is bounds-checked by the caller's
// size test up front.
struct Reader {
    // Held by reference, so the buffer must outlive the reader.
    const std::vector<std::uint8_t>& bytes;
    std::size_t pos = 0;
    std::uint32_t U32() {
        std::uint32_t v = 0;
        // The byte is widened before the shift; as a plain int, a high byte shifted by 24 could
        // run into the sign bit.
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(bytes[pos + i]) << (8 * i);
        pos += 4;
        return v;
    }
    float Float() {
        const std::uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    // Reads in order (function arguments have no evaluation order).
    Vec3 ReadVec3() {
        const float x = Float(), y = Float(), z = Float();
        return Vec3(x, y, z);
    }
    Vec2 ReadVec2() {
        const float x = Float(), y = Float();
        return Vec2(x, y);
    }
};

}  // namespace

bool EncodeMesh(const MeshData& data, std::vector<std::uint8_t>& out, std::string& error) {
    const std::size_t n = data.vertices.size();
    // An empty array means the attribute is absent, so only a non-empty one has to match the
    // vertex count.
    if ((!data.normals.empty() && data.normals.size() != n) ||
        (!data.colors.empty() && data.colors.size() != n) ||
        (!data.uv.empty() && data.uv.size() != n)) {
        error = "normals, colours and uvs must be empty or one per vertex";
        return false;
    }
    if (data.triangles.size() % 3 != 0) {
        error = "the triangle index count must be a multiple of 3";
        return false;
    }
    for (std::uint32_t i : data.triangles)
        if (i >= n) {
            error = "triangle index " + std::to_string(i) + " past the " + std::to_string(n) +
                    " vertices";
            return false;
        }
    // Normals and uvs without colours give 1 | 4 = 5.
    const std::uint32_t flags = (data.normals.empty() ? 0 : kNormals) |
                                (data.colors.empty() ? 0 : kColors) | (data.uv.empty() ? 0 : kUvs);
    // Cleared only once every check has passed, so a refused encode keeps the caller's old bytes.
    out.clear();
    for (char c : kMagic) out.push_back(static_cast<std::uint8_t>(c));
    PutU32(out, kVersion);
    PutU32(out, static_cast<std::uint32_t>(n));
    PutU32(out, static_cast<std::uint32_t>(data.triangles.size()));
    PutU32(out, flags);
    for (const Vec3& v : data.vertices) {
        PutFloat(out, v.x);
        PutFloat(out, v.y);
        PutFloat(out, v.z);
    }
    for (const Vec3& v : data.normals) {
        PutFloat(out, v.x);
        PutFloat(out, v.y);
        PutFloat(out, v.z);
    }
    for (const Color& c : data.colors) {
        PutFloat(out, c.r);
        PutFloat(out, c.g);
        PutFloat(out, c.b);
        PutFloat(out, c.a);
    }
    for (const Vec2& v : data.uv) {
        PutFloat(out, v.x);
        PutFloat(out, v.y);
    }
    for (std::uint32_t i : data.triangles) PutU32(out, i);
    return true;
}

bool DecodeMesh(const std::vector<std::uint8_t>& bytes, MeshData& out, std::string& error) {
    // The size test comes first: it keeps the memcmp and the four header reads below inside the
    // buffer.
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        error = "not a mesh file (no KMSH header)";
        return false;
    }
    Reader r{bytes, 4};
    const std::uint32_t version = r.U32();
    // Both counts are held in 64 bits so the size computed from them below cannot wrap, even for
    // the largest u32 values.
    const std::uint64_t n = r.U32();
    const std::uint64_t indices = r.U32();
    const std::uint32_t flags = r.U32();
    if (version != kVersion) {
        error = "mesh file version " + std::to_string(version) + " (expected 1)";
        return false;
    }
    // An unknown flag could stand for an array this reader cannot place, so the file is refused.
    if (flags & ~(kNormals | kColors | kUvs)) {
        error = "unknown mesh file flags";
        return false;
    }
    if (indices % 3 != 0) {
        error = "the triangle index count is not a multiple of 3";
        return false;
    }
    const std::uint64_t floatsPerVertex =
        3 + ((flags & kNormals) ? 3 : 0) + ((flags & kColors) ? 4 : 0) + ((flags & kUvs) ? 2 : 0);
    // Example: flags 5 give 3 + 3 + 2 = 8 floats per vertex, so 4 vertices and 6 indices need 20 +
    // 4 * (4 * 8 + 6) = 172 bytes.
    const std::uint64_t expected = kHeaderSize + 4 * (n * floatsPerVertex + indices);
    // This exact match is what lets Reader go without checks, and it keeps the resizes below in
    // proportion to the real file size. Trailing bytes are refused too.
    if (bytes.size() != expected) {
        error = "mesh file of " + std::to_string(bytes.size()) + " bytes, expected " +
                std::to_string(expected);
        return false;
    }
    // Filled locally and moved to `out` at the end, because a bad index can still fail the decode
    // halfway through.
    MeshData d;
    d.vertices.resize(n);
    for (Vec3& v : d.vertices) v = r.ReadVec3();
    if (flags & kNormals) {
        d.normals.resize(n);
        for (Vec3& v : d.normals) v = r.ReadVec3();
    }
    if (flags & kColors) {
        d.colors.resize(n);
        for (Color& c : d.colors) {
            c.r = r.Float();
            c.g = r.Float();
            c.b = r.Float();
            c.a = r.Float();
        }
    }
    if (flags & kUvs) {
        d.uv.resize(n);
        for (Vec2& v : d.uv) v = r.ReadVec2();
    }
    d.triangles.resize(indices);
    for (std::uint32_t& i : d.triangles) {
        i = r.U32();
        if (i >= n) {
            error = "triangle index " + std::to_string(i) + " past the " + std::to_string(n) +
                    " vertices";
            return false;
        }
    }
    out = std::move(d);
    return true;
}

// Takes the data by value so its arrays can be moved. Vertices go in before the triangles, since
// Mesh checks indices against its range, and before the bounds, which are computed from them.
std::shared_ptr<Mesh> MakeMesh(MeshData data, std::string name) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetName(std::move(name));
    mesh->SetVertices(std::move(data.vertices));
    if (!data.normals.empty()) mesh->SetNormals(std::move(data.normals));
    if (!data.colors.empty()) mesh->SetColors(std::move(data.colors));
    if (!data.uv.empty()) mesh->SetUVs(std::move(data.uv));
    mesh->SetTriangles(std::move(data.triangles));
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace engine
