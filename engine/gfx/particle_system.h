#pragma once
// A small particle system: emits `rate` particles per second from the object's position, each
// living `lifetime` seconds, moving at `speed` along a random direction of a cone around the
// object's up axis, drawn as camera-facing textured quads of `size` whose colour goes from
// `startColor` to `endColor`. It plays while its object is active and enabled: deactivating the
// object stops emission and clears the particles. Simulated in Update with scaled time; the
// random stream is seeded per system so runs are deterministic.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/gfx/mesh.h"
#include "engine/gfx/renderer.h"
#include "engine/scene/asset.h"

namespace engine {

class Camera;

class ParticleSystem : public Renderer {
    KORVEL_TYPE(ParticleSystem, Renderer);

    ParticleSystem();

    float rate = 10.0f;     // particles per second
    float lifetime = 2.0f;  // seconds
    float speed = 1.0f;     // world units per second
    float size = 0.2f;      // quad edge, world units
    float spread = 25.0f;   // cone half-angle in degrees around the object's up axis
    Color startColor = Color::White();
    Color endColor = Color{1, 1, 1, 0};
    int maxParticles = 500;
    int seed = 1;
    // The particles' picture, drawn as "_MainTex" of the system's own material (none: the
    // material's own texture).
    Asset<Texture> texture;

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
    };
    const std::vector<Particle>& particles() const { return particles_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Advances the simulation by `dt` seconds (Update does this with the frame's delta time).
    void Simulate(float dt);
    // Removes every particle.
    void Clear();

    Bounds worldBounds() const override;
    // Builds the camera-facing quads for `camera` (used by the render pipeline).
    Mesh& BuildMesh(const Camera& camera);

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

  private:
    void ApplyTexture();
    float NextRandom();
    std::vector<Particle> particles_;
    float emitDebt_ = 0;
    std::uint64_t rng_ = 1;
    std::shared_ptr<Mesh> mesh_;
};

}  // namespace engine
