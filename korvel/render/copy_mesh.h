#pragma once
// CopyMesh: shows another mesh filter's mesh on its own object, following it from draw to draw.
#include "engine/gfx/mesh_renderer.h"
#include "engine/gfx/render_callbacks.h"
#include "engine/scene/behaviour.h"
#include "engine/scene/ref.h"

namespace korvel {

class CopyMesh : public engine::Behaviour, public engine::WillRenderObjectReceiver {
    KORVEL_TYPE(CopyMesh, engine::Behaviour);

  public:
    CopyMesh() = default;

    engine::Ref<engine::MeshFilter> source;  // scene setting

    // Takes the source's current mesh before each draw.
    void OnWillRenderObject() override { Copy(); }

  protected:
    void OnEnable() override { Copy(); }

  private:
    void Copy();
};

}  // namespace korvel
