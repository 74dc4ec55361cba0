/*
 * Exposes a MeshFilter's mesh as an asset property and lets a MeshRenderer find that mesh on its
 * own object to compute world bounds.
 */
#include "engine/gfx/mesh_renderer.h"

#include "engine/core/type_builder.h"
#include "engine/scene/asset.h"
#include "engine/scene/transform.h"

namespace engine {

KORVEL_REGISTER(MeshFilter) {
    type.Property(
        "sharedMesh",
        [](const MeshFilter& f) {
            return Asset<Mesh>(f.sharedMesh() ? f.sharedMesh()->name() : "", f.sharedMesh());
        },
        [](MeshFilter& f, Asset<Mesh> a) { f.SetSharedMesh(a.shared()); });
}
KORVEL_REGISTER(MeshRenderer) {}

std::shared_ptr<Mesh> MeshRenderer::mesh() const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    return filter ? filter->sharedMesh() : nullptr;
}

// Without a mesh this is a zero-size box at the object's position.
Bounds MeshRenderer::worldBounds() const {
    const std::shared_ptr<Mesh> m = mesh();
    const Mat4& toWorld = transform().localToWorld();
    if (!m) return Bounds{toWorld.GetPosition(), Vec3::Zero()};
    const Bounds& b = m->bounds();
    const Vec3 lo = b.min(), hi = b.max();
    Bounds out{toWorld.MultiplyPoint3x4(lo), Vec3::Zero()};
    for (int i = 1; i < 8; ++i) {
        // Each bit of i picks hi or lo on one axis: i = 5 gives (hi.x, lo.y, hi.z). Corner 0
        // already seeded the box.
        out.Encapsulate(toWorld.MultiplyPoint3x4(
            Vec3{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z}));
    }
    return out;
}

}  // namespace engine
