/*
 * Replaces a graphic's material with a copy when the object wakes. The copy is either made for
 * this graphic alone or fetched from a static map keyed by material name, which the static reset
 * empties.
 */
#include "korvel/ui/ui_clone_material.h"

#include "engine/core/static_reset.h"
#include "engine/core/type_builder.h"
#include "engine/ui/graphic.h"

namespace korvel {

KORVEL_REGISTER(UICloneMaterial) {
    KORVEL_FIELD(unique);
}

std::map<std::string, std::shared_ptr<engine::Material>>& UICloneMaterial::s_clonedMaterials() {
    static std::map<std::string, std::shared_ptr<engine::Material>> materials;
    return materials;
}

// Each run (World) starts without copies: the materials of the previous one are gone.
KORVEL_STATIC_RESET(UiCloneMaterialState) {
    UICloneMaterial::s_clonedMaterials().clear();
}

void UICloneMaterial::Awake() {
    engine::Graphic* graphic = GetComponent<engine::Graphic>();
    if (!graphic) return;
    const engine::Material* source = graphic->material();
    if (!source) return;
    std::shared_ptr<engine::Material> copy;
    if (unique) {
        copy = std::make_shared<engine::Material>(*source);
    } else {
        // The lookup adds an empty entry for a new name, and the next line fills it. The first
        // material of a name decides what later ones receive.
        auto& shared = s_clonedMaterials()[source->name()];
        if (!shared) shared = std::make_shared<engine::Material>(*source);
        copy = shared;
    }
    graphic->SetMaterial(std::move(copy));
}

}  // namespace korvel
