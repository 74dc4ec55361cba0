#pragma once
// UICloneMaterial: gives the UI graphic on its object its own copy of its material, so changing
// the copy never changes the asset. Non-unique graphics whose materials share a name share one
// copy (kept by name for the run); a unique one gets a copy of its own.
#include <map>
#include <memory>
#include <string>

#include "engine/gfx/material.h"
#include "engine/scene/behaviour.h"

namespace korvel {

class UICloneMaterial : public engine::Behaviour {
    KORVEL_TYPE(UICloneMaterial, engine::Behaviour);

    UICloneMaterial() = default;

    // Scene setting: a copy for this graphic alone.
    bool unique = false;

    // The shared copies by source material name.
    static std::map<std::string, std::shared_ptr<engine::Material>>& s_clonedMaterials();

  protected:
    void Awake() override;
};

}  // namespace korvel
