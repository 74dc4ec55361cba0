#pragma once
// Base of the components that draw (MeshRenderer, ParticleSystem): the enabled flag, a layer
// for camera culling masks, and materials - shared ones, or the renderer's own instances made on
// first request (material()), so that per-renderer changes do not touch the shared material.
#include <memory>
#include <vector>

#include "engine/gfx/bounds.h"
#include "engine/gfx/material.h"
#include "engine/scene/behaviour.h"

namespace engine {

class Renderer : public Behaviour {
    KORVEL_TYPE(Renderer, Behaviour);

    ~Renderer() override;

    int layer = 0;  // 0..31, matched against Camera::cullingMask

    // The first shared material (null when none).
    std::shared_ptr<Material> sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // The renderer's own instance of its first material: copied from the shared one on first
    // call (an empty renderer gets a magenta one), then kept; the renderer draws with it.
    std::shared_ptr<Material> material();
    void SetMaterial(std::shared_ptr<Material> material) { SetSharedMaterial(std::move(material)); }

    // World-space bounds of what the renderer draws.
    virtual Bounds worldBounds() const = 0;
    // Every enabled-or-not renderer alive, in creation order (the pipeline filters them).
    static const std::vector<Renderer*>& all();

  protected:
    Renderer();

  private:
    std::vector<std::shared_ptr<Material>> materials_;
    const Material* instanced_ = nullptr;  // the own instance, once made
};

}  // namespace engine
