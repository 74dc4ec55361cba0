#pragma once
// UIBlocker: an invisible graphic. It builds no geometry, so it draws nothing, but it is hit
// tested like any graphic and so catches touches meant for what lies behind it.
#include "engine/ui/graphic.h"

namespace korvel {

class UIBlocker : public engine::Graphic {
    KORVEL_TYPE(UIBlocker, engine::Graphic);

    UIBlocker() = default;

  protected:
    void OnPopulateMesh(engine::UiMesh& mesh) override { mesh.Clear(); }
};

}  // namespace korvel
