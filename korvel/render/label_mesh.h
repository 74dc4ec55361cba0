#pragma once
// LabelMesh: builds a wine label's band on the bottle's cone before the first frame, from the arc
// widths and radii of its top and bottom edges, its height and a number of divisions. Local y is
// the bottle axis and the label's middle faces +z; texture coordinates stretch the label once
// across the band and normals point away from the axis.
#include <memory>

#include "engine/gfx/mesh.h"
#include "engine/gfx/mesh_renderer.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"

namespace korvel {

class LabelMesh : public engine::Behaviour {
    KORVEL_TYPE(LabelMesh, engine::Behaviour);

  public:
    LabelMesh() = default;

    // Scene settings (scene units).
    float topWidth = 0;      // arc length of the top edge
    float bottomWidth = 0;   // arc length of the bottom edge
    float topRadius = 0;     // bottle radius at the top edge
    float bottomRadius = 0;  // bottle radius at the bottom edge
    float height = 1;        // height along the bottle axis
    int nDivisions = 8;      // quads around the arc

    // The band as a new mesh named "Label": 2 n + 2 vertices (2j top, 2j + 1 bottom of column
    // j) and n quads in sub-mesh 0. Public for tools and tests; the component calls it once.
    std::shared_ptr<engine::Mesh> CreateMesh() const;

  protected:
    void Awake() override;
    void Start() override;

  private:
    engine::Ref<engine::MeshFilter> m_meshFilter;
};

}  // namespace korvel
