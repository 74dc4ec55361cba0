/*
 * Keeps the list of live renderers and the material slots of each. The constructor and destructor
 * add and remove the object, so all() follows creation order. Slot 0 holds either a shared
 * material or the renderer's own copy, which material() makes on demand and puts in the slot, so
 * drawing picks it up.
 */
#include "engine/gfx/renderer.h"

#include <algorithm>

#include "engine/core/type_builder.h"
#include "engine/scene/asset.h"

namespace engine {
namespace {
std::vector<Renderer*>& Registry() {
    static auto* renderers = new std::vector<Renderer*>();  // outlives every renderer
    return *renderers;
}
}  // namespace

KORVEL_REGISTER(Renderer) {
    KORVEL_FIELD(layer);
    type.Property(
        "sharedMaterial",
        [](const Renderer& r) {
            // An empty slot is written as an asset with an empty name.
            return Asset<Material>(r.sharedMaterial() ? r.sharedMaterial()->name() : "",
                                   r.sharedMaterial());
        },
        [](Renderer& r, Asset<Material> a) { r.SetSharedMaterial(a.shared()); });
    type.Property(
        "sharedMaterials",
        [](const Renderer& r) {
            std::vector<Asset<Material>> out;
            for (const auto& m : r.sharedMaterials()) out.emplace_back(m ? m->name() : "", m);
            return out;
        },
        [](Renderer& r, std::vector<Asset<Material>> list) {
            std::vector<std::shared_ptr<Material>> ms;
            for (const auto& a : list) ms.push_back(a.shared());
            r.SetSharedMaterials(std::move(ms));
        });
}

Renderer::Renderer() {
    Registry().push_back(this);
}

Renderer::~Renderer() {
    std::erase(Registry(), this);
}

const std::vector<Renderer*>& Renderer::all() {
    return Registry();
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return materials_.empty() ? nullptr : materials_[0];
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    // Only slot 0 changes; materials for further sub-meshes stay.
    if (materials_.empty()) materials_.resize(1);
    materials_[0] = std::move(material);
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
}

// instanced_ tells an own copy from a shared material. When a setter puts another material in slot
// 0 the pointers differ, so the next call copies again and the shared one stays unchanged.
std::shared_ptr<Material> Renderer::material() {
    if (materials_.empty()) materials_.resize(1);
    std::shared_ptr<Material>& slot = materials_[0];
    if (!slot) {
        slot = std::make_shared<Material>(Shader::Fallback());
        slot->SetName("Default (Instance)");
        instanced_ = slot.get();
    } else if (slot.get() != instanced_) {
        slot = std::make_shared<Material>(*slot);
        instanced_ = slot.get();
    }
    return slot;
}

}  // namespace engine
