// LabelMesh: the band's vertices on the bottle's cone (to 1e-5), its quads, texture coordinates
// and normals; CopyMesh and ApplyOffset on their renderers.
#include "korvel/render/label_mesh.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/material.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/scene/world.h"
#include "korvel/render/apply_offset.h"
#include "korvel/render/copy_mesh.h"

namespace korvel {
namespace {

// Builds label bands from widths, radii and a height, and compares each vertex with the cone
// formula. Vertices come in columns from u = 0 to u = 1, the top one at index 2j and the bottom
// one at 2j + 1, and the checks index the mesh by that layout. One path lets the world's first
// step build the mesh into the filter, the other calls CreateMesh directly. The last test covers
// the two small helpers, which act when enabled and again before a draw.
struct BandCase {
    const char* name;
    float topWidth, bottomWidth, topRadius, bottomRadius, height;
    int divisions;
};

class LabelBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(LabelBand, VerticesLieOnTheConeWithOutwardHorizontalNormals) {
    const BandCase& c = GetParam();
    engine::World world;
    engine::SceneObject* o = world.CreateObject("Label");
    auto* filter = o->AddComponent<engine::MeshFilter>();
    auto* band = o->AddComponent<LabelMesh>();
    band->topWidth = c.topWidth;
    band->bottomWidth = c.bottomWidth;
    band->topRadius = c.topRadius;
    band->bottomRadius = c.bottomRadius;
    band->height = c.height;
    band->nDivisions = c.divisions;
    EXPECT_EQ(filter->sharedMesh(), nullptr) << "built before the first frame, not on creation";
    // The sizes must be set before this step, since it is what builds the mesh from them.
    world.Step();
    const auto mesh = filter->sharedMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->name(), "Label");
    const int n = c.divisions;
    // n quads need n + 1 columns of two vertices, and neighbours share a column: 8 divisions give
    // 18 vertices and 32 indices.
    ASSERT_EQ(mesh->vertexCount(), 2 * n + 2);
    ASSERT_EQ(mesh->GetIndices(0).size(), std::size_t(4 * n));
    EXPECT_EQ(mesh->GetTopology(0), engine::MeshTopology::Quads);

    for (int j = 0; j <= n; ++j) {
        const float u = float(j) / float(n);
        for (int edge = 0; edge < 2; ++edge) {
            const bool top = edge == 0;
            const engine::Vec3 v = mesh->vertices()[2 * j + edge];
            const engine::Vec3 normal = mesh->normals()[2 * j + edge];
            const float radius = top ? c.topRadius : c.bottomRadius;
            // Arc length over radius is the angle the band spans, centred on u = 0.5. A width of
            // 0.2 on a radius of 0.04 spans 5 radians, from -2.5 to 2.5. Top and bottom are worked
            // out separately because a tapering band may span different angles.
            const float angle =
                (top ? c.topWidth / c.topRadius : c.bottomWidth / c.bottomRadius) * (u - 0.5f);
            EXPECT_NEAR(std::hypot(v.x, v.z), radius, 1e-5) << "on the cone's circle, column " << j;
            EXPECT_NEAR(v.y, c.height * (top ? 0.5f : -0.5f), 1e-5);
            // Negating x matches the band's direction, where negative angles lie on the +x side.
            // atan2 returns values within plus or minus pi, so a new case must keep width / radius
            // below 2 pi; the widest here is 0.3 / 0.05 = 6, ending at 3.
            EXPECT_NEAR(std::atan2(-v.x, v.z), angle, 1e-5) << "at the arc's angle, column " << j;
            EXPECT_NEAR(normal.y, 0, 1e-6) << "normals stay horizontal";
            // A unit normal times the radius must land on the vertex's own x and z. This tests
            // direction and length at once, and shows that the cone's slope does not tilt the
            // normal.
            EXPECT_NEAR(normal.x * radius, v.x, 1e-5) << "and point away from the axis";
            EXPECT_NEAR(normal.z * radius, v.z, 1e-5);
            EXPECT_EQ(mesh->uv()[2 * j + edge].x, u);
            EXPECT_EQ(mesh->uv()[2 * j + edge].y, top ? 1.0f : 0.0f);
        }
    }
    // Bottom of column q, top of q, top of q + 1, bottom of q + 1.
    const auto& idx = mesh->GetIndices(0);
    EXPECT_EQ((std::vector<std::uint32_t>(idx.begin(), idx.begin() + 4)),
              (std::vector<std::uint32_t>{1, 0, 2, 3}));
    // Only an even count has a column at u = 0.5. It is column n / 2, whose top vertex has index
    // n; with 5 divisions the middle falls inside a quad.
    if (n % 2 == 0) {
        EXPECT_NEAR(mesh->vertices()[n].x, 0, 1e-6) << "the middle column faces +z";
        EXPECT_NEAR(mesh->vertices()[n].z, c.topRadius, 1e-5);
    }
    EXPECT_GT(mesh->vertices()[0].x, 0) << "u = 0 is on the +x side";
}

INSTANTIATE_TEST_SUITE_P(
    Bands, LabelBand,
    ::testing::Values(BandCase{"DefaultDivisions", 0.2f, 0.2f, 0.04f, 0.04f, 0.1f, 8},
                      BandCase{"TaperingNeck", 0.12f, 0.2f, 0.025f, 0.04f, 0.08f, 12},
                      BandCase{"WiderTop", 0.3f, 0.25f, 0.05f, 0.045f, 0.12f, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LabelBand, ACylinderKeepsTopAndBottomStraightAboveEachOther) {
    // CreateMesh works on a bare component without a world or filter. nDivisions keeps its default
    // of 8, hence the 18 vertices below.
    LabelMesh band;
    band.topWidth = band.bottomWidth = 0.2f;
    band.topRadius = band.bottomRadius = 0.04f;
    const auto mesh = band.CreateMesh();
    ASSERT_EQ(mesh->vertexCount(), 18);
    for (int j = 0; j <= 8; ++j) {
        EXPECT_NEAR(mesh->vertices()[2 * j].x, mesh->vertices()[2 * j + 1].x, 1e-6);
        EXPECT_NEAR(mesh->vertices()[2 * j].z, mesh->vertices()[2 * j + 1].z, 1e-6);
    }
}

TEST(LabelHelpers, CopyMeshFollowsTheSourceAndApplyOffsetFeedsTheMaterial) {
    engine::World world;
    engine::SceneObject* from = world.CreateObject("Source");
    auto* sourceFilter = from->AddComponent<engine::MeshFilter>();
    sourceFilter->SetSharedMesh(engine::Mesh::Quad());
    engine::SceneObject* to = world.CreateObject("Copy");
    // Kept inactive until source and offset are set, so that enabling the object already finds a
    // mesh to copy.
    to->SetActive(false);
    auto* copyFilter = to->AddComponent<engine::MeshFilter>();
    auto* renderer = to->AddComponent<engine::MeshRenderer>();
    renderer->SetSharedMaterial(engine::Material::FromShaderName("Vemora/Label"));
    auto* copy = to->AddComponent<CopyMesh>();
    copy->source = sourceFilter;
    auto* offset = to->AddComponent<ApplyOffset>();
    offset->offset = engine::Vec3{0.1f, -0.2f, 0.3f};
    to->SetActive(true);
    EXPECT_EQ(copyFilter->sharedMesh(), sourceFilter->sharedMesh()) << "when enabled";
    sourceFilter->SetSharedMesh(engine::Mesh::Cube());
    // No frame is drawn here, so the hooks that run before a draw are called by hand.
    copy->OnWillRenderObject();
    offset->OnWillRenderObject();
    EXPECT_EQ(copyFilter->sharedMesh(), sourceFilter->sharedMesh()) << "and before every draw";
    const engine::Vec4 v = renderer->material()->GetVector("_Offset");
    EXPECT_EQ(v.x, 0.1f);
    EXPECT_EQ(v.y, -0.2f);
    EXPECT_EQ(v.z, 0.3f);
    EXPECT_EQ(v.w, 0.0f);

    copy->source = nullptr;
    // The copy must keep the cube from the previous call; clearing the mesh when source is null
    // would fail the next check.
    copy->OnWillRenderObject();
    EXPECT_EQ(copyFilter->sharedMesh(), sourceFilter->sharedMesh())
        << "without a source nothing changes";
}

}  // namespace
}  // namespace korvel
