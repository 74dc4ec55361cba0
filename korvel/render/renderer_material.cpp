/*
 * Looks up the renderer's material for a binder component and warns about missing shader
 * properties. The caller takes the material from Get, stops on null, then passes it to
 * CheckProperty. Both remember in this object's members what they have logged, so calls made at
 * every draw do not flood the log.
 */
#include "korvel/render/renderer_material.h"

#include "engine/core/log.h"
#include "engine/gfx/renderer.h"
#include "engine/scene/scene_object.h"

namespace korvel {

std::shared_ptr<engine::Material> RendererMaterial::Get(const engine::Component& owner,
                                                        const char* binder) {
    if (auto* renderer = owner.GetComponent<engine::Renderer>()) return renderer->material();
    if (!missingRendererLogged_) {
        missingRendererLogged_ = true;
        engine::Log::Warning(std::string(binder) + ": no renderer on '" +
                             owner.sceneObject().name() + "'");
    }
    return nullptr;
}

void RendererMaterial::CheckProperty(const engine::Material& material, const std::string& property,
                                     const char* binder) {
    const auto& shader = material.shader();
    if (shader && shader->FindProperty(property)) return;
    // insert reports false for a name already in the set, so a repeated miss returns here without
    // logging.
    if (!missingProperties_.insert(property).second) return;
    engine::Log::Warning(std::string(binder) + ": the shader " +
                         (shader ? shader->name() : "(none)") + " of material " + material.name() +
                         " has no property " + property);
}

}  // namespace korvel
