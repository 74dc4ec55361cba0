/*
 * Hands the source's shared mesh to this object's own filter; if either filter is missing, nothing
 * changes.
 */
#include "korvel/render/copy_mesh.h"

#include "engine/core/type_builder.h"
#include "engine/scene/scene_object.h"

namespace korvel {

KORVEL_REGISTER(CopyMesh) {
    KORVEL_FIELD(source);
}

void CopyMesh::Copy() {
    const engine::MeshFilter* from = source.get();
    if (!from) return;
    if (auto* own = GetComponent<engine::MeshFilter>()) own->SetSharedMesh(from->sharedMesh());
}

}  // namespace korvel
