/*
 * Keeps a process-wide list of raw Light pointers, which the constructor joins and the destructor
 * leaves, plus one ambient colour that belongs to no single light.
 */
#include "engine/gfx/light.h"

#include <algorithm>

#include "engine/core/type_builder.h"

namespace engine {
namespace {
std::vector<Light*>& Registry() {
    static auto* lights = new std::vector<Light*>();  // outlives every light
    return *lights;
}
Color g_ambient{0.2f, 0.2f, 0.2f, 1.0f};
}  // namespace

KORVEL_REGISTER(Light) {
    KORVEL_FIELD(type);
    KORVEL_FIELD(color);
    KORVEL_FIELD(intensity);
    KORVEL_FIELD(range);
}

Light::Light() {
    Registry().push_back(this);
}
Light::~Light() {
    std::erase(Registry(), this);
}

// The returned pointers are not owned and dangle once their light is destroyed, so fetch the list
// anew rather than storing it.
std::vector<Light*> Light::activeLights() {
    std::vector<Light*> out;
    for (Light* l : Registry()) {
        if (l->isActiveAndEnabled()) out.push_back(l);
    }
    return out;
}

Color Light::ambient() {
    return g_ambient;
}
void Light::SetAmbient(const Color& c) {
    g_ambient = c;
}

}  // namespace engine
