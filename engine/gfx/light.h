#pragma once
// Scene lights used by the lit shaders: directional (along the object's forward) or point (at the
// object's position, within range); colour times intensity; at most four are applied per draw.
#include <vector>

#include "engine/gfx/math_types.h"
#include "engine/scene/behaviour.h"

namespace engine {

enum class LightType { Directional = 0, Point = 1 };

class Light : public Behaviour {
    KORVEL_TYPE(Light, Behaviour);

    Light();
    ~Light() override;

    LightType type = LightType::Directional;
    Color color = Color::White();
    float intensity = 1.0f;
    float range = 10.0f;

    // Every active and enabled light, in creation order.
    static std::vector<Light*> activeLights();
    // Ambient light added to every lit surface.
    static Color ambient();
    static void SetAmbient(const Color& c);
};

}  // namespace engine
