#pragma once
// MeshFilter holds the mesh of an object; MeshRenderer draws it, sub-mesh i with material i.
#include <memory>

#include "engine/gfx/mesh.h"
#include "engine/gfx/renderer.h"
#include "engine/scene/component.h"

namespace engine {

class MeshFilter : public Component {
    KORVEL_TYPE(MeshFilter, Component);

    MeshFilter() = default;
    std::shared_ptr<Mesh> sharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

  private:
    std::shared_ptr<Mesh> mesh_;
};

class MeshRenderer : public Renderer {
    KORVEL_TYPE(MeshRenderer, Renderer);

    MeshRenderer() = default;
    Bounds worldBounds() const override;
    // The mesh of the MeshFilter on the same object, or null.
    std::shared_ptr<Mesh> mesh() const;
};

}  // namespace engine
