// Mesh files: what is written reads back the same; truncated, foreign and inconsistent files are
// refused with a reason; the writer refuses arrays that do not fit together.
#include "engine/gfx/mesh_file.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// Has no uv, so that an absent array is tested too. The z of 2 and the alpha of 0.5 each occur
// once, which makes a mixed-up order visible.
MeshData Triangle() {
    MeshData d;
    d.vertices = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 2)};
    d.normals = {Vec3(0, 0, -1), Vec3(0, 0, -1), Vec3(0, 0, -1)};
    d.colors = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 0.5f)};
    d.triangles = {0, 1, 2};
    return d;
}

TEST(MeshFile, RoundTripKeepsEveryArrayInOrder) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(EncodeMesh(Triangle(), bytes, error)) << error;
    MeshData back;
    ASSERT_TRUE(DecodeMesh(bytes, back, error)) << error;
    ASSERT_EQ(back.vertices.size(), 3u);
    EXPECT_FLOAT_EQ(back.vertices[2].x, 0);
    EXPECT_FLOAT_EQ(back.vertices[2].y, 1);
    EXPECT_FLOAT_EQ(back.vertices[2].z, 2);
    EXPECT_FLOAT_EQ(back.colors[2].a, 0.5f);
    EXPECT_TRUE(back.uv.empty());
    EXPECT_EQ(back.triangles, (std::vector<std::uint32_t>{0, 1, 2}));
    // The data is moved into the mesh, so every check on back has to come before this line.
    auto mesh = MakeMesh(std::move(back), "meshes/tri");
    EXPECT_EQ(mesh->vertexCount(), 3);
    // The third vertex, with z = 2, sets the upper bound.
    EXPECT_FLOAT_EQ(mesh->bounds().max().z, 2);
}

TEST(MeshFile, BadFilesAreRefusedWithAReason) {
    std::vector<std::uint8_t> good;
    std::string error;
    ASSERT_TRUE(EncodeMesh(Triangle(), good, error));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* expected;
    };
    // Dropping four bytes removes the whole last index, so the file's length no longer matches its
    // contents.
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 4);
    std::vector<std::uint8_t> foreign = good;
    foreign[0] = 'X';
    std::vector<std::uint8_t> badIndex = good;
    badIndex[badIndex.size() - 4] = 9;  // the last index points past the three vertices
    std::vector<std::uint8_t> version = good;
    // Changes the version while leaving the leading mark intact, so the reader gets past "not a
    // mesh file" and reports the version.
    version[4] = 2;
    const Case cases[] = {{"empty", {}, "not a mesh file"},
                          {"truncated", truncated, "bytes, expected"},
                          {"foreign", foreign, "not a mesh file"},
                          {"index past the vertices", badIndex, "past the 3 vertices"},
                          {"future version", version, "version 2"}};
    for (const Case& c : cases) {
        MeshData out;
        // A marker vertex: a reader that cleared or partly filled its output before failing would
        // change the count of one.
        out.vertices = {Vec3(7, 7, 7)};
        // The string is shared by all cases, and a message left from an earlier one could satisfy
        // the search.
        error.clear();
        EXPECT_FALSE(DecodeMesh(c.bytes, out, error)) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(out.vertices.size(), 1u) << c.name << ": the output is left as it was";
    }
}

TEST(MeshFile, WriterRefusesArraysThatDoNotFit) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    // Each attempt starts from a fresh valid triangle, so only one thing is wrong at a time: two
    // normals for three vertices, then index 3 where 2 is the highest, then an index count that is
    // not a multiple of three.
    MeshData d = Triangle();
    d.normals.pop_back();
    EXPECT_FALSE(EncodeMesh(d, bytes, error));
    d = Triangle();
    d.triangles = {0, 1, 3};
    EXPECT_FALSE(EncodeMesh(d, bytes, error));
    d = Triangle();
    d.triangles = {0, 1};
    EXPECT_FALSE(EncodeMesh(d, bytes, error));
}

}  // namespace
}  // namespace engine
