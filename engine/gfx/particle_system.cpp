/*
 * Simulates particles on the CPU and turns them into camera-facing quads. Each Update first puts
 * the texture on the material, then ages, moves, expires and emits particles. BuildMesh later
 * reads the same particle list to fill the one mesh the system owns. Enabling restarts the random
 * stream and disabling clears the particles.
 */
#include "engine/gfx/particle_system.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/core/type_builder.h"
#include "engine/gfx/camera.h"
#include "engine/scene/transform.h"

namespace engine {

KORVEL_REGISTER(ParticleSystem) {
    KORVEL_FIELD(rate);
    KORVEL_FIELD(lifetime);
    KORVEL_FIELD(speed);
    KORVEL_FIELD(size);
    KORVEL_FIELD(spread);
    KORVEL_FIELD(startColor);
    KORVEL_FIELD(endColor);
    KORVEL_FIELD(maxParticles);
    KORVEL_FIELD(seed);
    type.Field("texture", &Self::texture);
}

ParticleSystem::ParticleSystem() : mesh_(std::make_shared<Mesh>()) {
    mesh_->SetName("Particles");
}

float ParticleSystem::NextRandom() {
    // xorshift64*: small, fast and the same on every machine.
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    // The top 24 bits of the product divided by 2^24: a value in [0, 1) that a float holds
    // exactly.
    return static_cast<float>((rng_ * 2685821657736338717ULL) >> 40) / 16777216.0f;
}

void ParticleSystem::OnEnable() {
    // Xorshift would stay at zero forever from a zero state. No int seed can cancel this constant,
    // because its upper 32 bits are neither all zeros nor all ones.
    rng_ = 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(seed);
    emitDebt_ = 0;
}

void ParticleSystem::OnDisable() {
    Clear();
}

void ParticleSystem::Clear() {
    particles_.clear();
    emitDebt_ = 0;
}

void ParticleSystem::Update() {
    ApplyTexture();
    Simulate(Time::DeltaTime());
}

void ParticleSystem::ApplyTexture() {
    if (!texture) return;
    const std::shared_ptr<Material> drawn = sharedMaterial();
    // Already in place, so the work of setting it is skipped on later frames.
    if (drawn && drawn->GetTexture("_MainTex") == texture.shared()) return;
    // On the system's own material, whatever order the scene set the material and texture in.
    material()->SetTexture("_MainTex", texture.shared());
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    for (Particle& p : particles_) {
        p.age += dt;
        p.position += p.velocity * dt;
    }
    // Expired particles go before emission, which frees their places under maxParticles in the
    // same step.
    std::erase_if(particles_, [this](const Particle& p) { return p.age >= lifetime; });
    // Fractions carry over between steps: rate 10 and dt 0.25 add 2.5, so two particles come out
    // and 0.5 waits.
    emitDebt_ += rate * dt;
    const Transform& t = transform();
    const Vec3 origin = t.position();
    const Quat rotation = t.rotation();
    while (emitDebt_ >= 1.0f) {
        emitDebt_ -= 1.0f;
        // At the cap the debt is still paid, so no backlog bursts out when places free up.
        if (static_cast<int>(particles_.size()) >= maxParticles) continue;
        const float angle = NextRandom() * spread * kDeg2Rad;
        const float around = NextRandom() * 2.0f * kPi;
        // The cone's axis is local y: angle 0 points straight up, and `around` turns the direction
        // about that axis.
        const Vec3 local{std::sin(angle) * std::cos(around), std::cos(angle),
                         std::sin(angle) * std::sin(around)};
        particles_.push_back(Particle{origin, rotation * local * speed, 0.0f});
    }
}

Bounds ParticleSystem::worldBounds() const {
    Bounds b{transform().position(), Vec3::Zero()};
    for (const Particle& p : particles_) b.Encapsulate(p.position);
    b.extents += Vec3{size, size, size} * 0.5f;
    return b;
}

// The returned mesh is reused, so the next call, for example for another camera, overwrites it.
Mesh& ParticleSystem::BuildMesh(const Camera& camera) {
    const Transform& ct = camera.transform();
    // Half-edge vectors, so a quad's full edge is `size`.
    const Vec3 right = ct.right() * (size * 0.5f), up = ct.up() * (size * 0.5f);
    std::vector<Vec3> v;
    std::vector<Vec2> uv;
    std::vector<Color> c;
    std::vector<std::uint32_t> idx;
    v.reserve(particles_.size() * 4);
    for (const Particle& p : particles_) {
        const auto base = static_cast<std::uint32_t>(v.size());
        v.insert(v.end(), {p.position - right - up, p.position - right + up,
                           p.position + right + up, p.position + right - up});
        uv.insert(uv.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        // The guard avoids dividing by a zero lifetime and uses the end colour instead.
        const Color col =
            LerpUnclamped(startColor, endColor, lifetime > 0 ? p.age / lifetime : 1.0f);
        c.insert(c.end(), {col, col, col, col});
        // Four fresh vertices per particle: the second one gets indices 4, 5, 6, 7.
        idx.insert(idx.end(), {base, base + 1, base + 2, base + 3});
    }
    mesh_->Clear();
    mesh_->SetVertices(std::move(v));
    mesh_->SetUVs(std::move(uv));
    mesh_->SetColors(std::move(c));
    mesh_->SetIndices(std::move(idx), MeshTopology::Quads, 0);
    return *mesh_;
}

}  // namespace engine
