/*
 * Awake finds the mesh filter, then Start checks the settings and gives the filter the mesh that
 * CreateMesh builds. CreateMesh has no checks of its own, so a direct caller must ensure
 * nDivisions above 0 and non-zero radii. Settings changed after Start do not alter the band.
 */
#include "korvel/render/label_mesh.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/scene/scene_object.h"

namespace korvel {

KORVEL_REGISTER(LabelMesh) {
    KORVEL_FIELD(topWidth);
    KORVEL_FIELD(bottomWidth);
    KORVEL_FIELD(topRadius);
    KORVEL_FIELD(bottomRadius);
    KORVEL_FIELD(height);
    KORVEL_FIELD(nDivisions);
}

void LabelMesh::Awake() {
    m_meshFilter = GetComponent<engine::MeshFilter>();
}

void LabelMesh::Start() {
    // Zero divisions or radii would divide by zero: the band is not built.
    if (nDivisions <= 0 || topRadius == 0 || bottomRadius == 0) {
        engine::Log::Error("LabelMesh: '" + sceneObject().name() +
                           "' needs nDivisions above 0 and non-zero radii; no band is built");
        return;
    }
    if (auto* filter = m_meshFilter.get())
        filter->SetSharedMesh(CreateMesh());
    else
        engine::Log::Warning("LabelMesh: no mesh filter on '" + sceneObject().name() + "'");
}

std::shared_ptr<engine::Mesh> LabelMesh::CreateMesh() const {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetName("Label");
    const int n = nDivisions;
    // Arc length over radius is the angle in radians: width 6 on radius 3 spans 2, so aT runs from
    // -1 to 1.
    const float kT = topWidth / topRadius;
    const float kB = bottomWidth / bottomRadius;
    std::vector<engine::Vec3> vertices, normals;
    std::vector<engine::Vec2> uvs;
    // One column more than there are quads, so that the last quad has a right-hand edge at u = 1.
    for (int j = 0; j <= n; ++j) {
        const float u = static_cast<float>(j) / static_cast<float>(n);
        const float aT = kT * (u - 0.5f);
        const float aB = kB * (u - 0.5f);
        // Unit vectors, so they serve as normals too; these stay horizontal even when the two
        // radii differ. The middle, u = 0.5, gives (0, 0, 1), and u grows towards -x.
        const engine::Vec3 dT{-std::sin(aT), 0, std::cos(aT)};
        const engine::Vec3 dB{-std::sin(aB), 0, std::cos(aB)};
        vertices.push_back({dT.x * topRadius, height * 0.5f, dT.z * topRadius});
        uvs.push_back({u, 1});
        normals.push_back(dT);
        vertices.push_back({dB.x * bottomRadius, height * -0.5f, dB.z * bottomRadius});
        uvs.push_back({u, 0});
        normals.push_back(dB);
    }
    std::vector<std::uint32_t> quads;
    for (int q = 0; q < n; ++q) {
        const auto b = static_cast<std::uint32_t>(2 * q);
        // Goes round the quad's outline: q = 1 gives 3, 2, 4, 5, which is bottom and top of column
        // 1, then top and bottom of column 2.
        quads.insert(quads.end(), {b + 1, b, b + 2, b + 3});
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(std::move(uvs));
    mesh->SetIndices(std::move(quads), engine::MeshTopology::Quads, 0);
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace korvel
