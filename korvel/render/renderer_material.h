#pragma once
// The material binders' common step: the own material instance of the renderer on a component's
// object, with one log line per component when the renderer is missing or a property the binder
// sets is not declared by the material's shader (the frame goes on either way).
#include <memory>
#include <set>
#include <string>

#include "engine/gfx/material.h"
#include "engine/scene/component.h"

namespace korvel {

class RendererMaterial {
  public:
    // The renderer's own material, or null (logged once) when the object has no renderer.
    std::shared_ptr<engine::Material> Get(const engine::Component& owner, const char* binder);
    // Logs once per property when `material`'s shader does not declare `property`.
    void CheckProperty(const engine::Material& material, const std::string& property,
                       const char* binder);

  private:
    bool missingRendererLogged_ = false;
    std::set<std::string> missingProperties_;
};

}  // namespace korvel
