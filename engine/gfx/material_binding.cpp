// Animation of material values on renderers: "material.<name>" drives a float property and
// "material.<name>.<part>" (x/y/z/w or r/g/b/a) one part of a vector or colour. Values go to the
// renderer's own material instance, so the shared material (and every other renderer using it)
// stays as authored. Registered with the animation module when the rendering module installs.
#include <optional>
#include <string>
#include <string_view>

#include "engine/anim/property_binding.h"
#include "engine/core/install.h"
#include "engine/gfx/renderer.h"

namespace engine {
namespace {

constexpr std::string_view kPrefix = "material.";

std::optional<int> PartIndex(std::string_view p) {
    if (p == "x" || p == "r") return 0;
    if (p == "y" || p == "g") return 1;
    if (p == "z" || p == "b") return 2;
    if (p == "w" || p == "a") return 3;
    return std::nullopt;
}

// True when the material holds (or its shader declares) `name` as a vector or colour.
bool IsVectorLike(const Material& m, const std::string& name) {
    if (auto it = m.values().find(name); it != m.values().end())
        return std::holds_alternative<Vec4>(it->second);
    const ShaderPropertyDecl* d = m.shader() ? m.shader()->FindProperty(name) : nullptr;
    return d && (d->kind == ShaderPropertyKind::Vector || d->kind == ShaderPropertyKind::Color);
}

bool IsTexture(const Material& m, const std::string& name) {
    if (auto it = m.values().find(name); it != m.values().end())
        return std::holds_alternative<std::shared_ptr<Texture>>(it->second);
    const ShaderPropertyDecl* d = m.shader() ? m.shader()->FindProperty(name) : nullptr;
    return d && d->kind == ShaderPropertyKind::Texture;
}

FloatSetter BindMaterialValue(Object& component, std::string_view property) {
    if (!property.starts_with(kPrefix)) return nullptr;
    std::string_view rest = property.substr(kPrefix.size());
    std::optional<int> part;
    if (const auto dot = rest.rfind('.'); dot != std::string_view::npos) {
        part = PartIndex(rest.substr(dot + 1));
        if (!part) return nullptr;
        rest = rest.substr(0, dot);
    }
    const std::string name(rest);
    if (name.empty()) return nullptr;
    auto& renderer = static_cast<Renderer&>(component);  // the binder is registered for Renderer
    const std::shared_ptr<Material> shared = renderer.sharedMaterial();
    if (shared) {
        // A part of a float, a whole vector from one float, or a texture: not animatable.
        if (IsTexture(*shared, name) || IsVectorLike(*shared, name) != part.has_value())
            return nullptr;
    }
    ObjectRef ref(&component);
    return [ref, name, part](float v) {
        auto* r = static_cast<Renderer*>(ref.get());
        if (!r) return;
        Material& m = *r->material();  // the own instance (made on the first write)
        if (!part) {
            m.SetFloat(name, v);
            return;
        }
        Vec4 value = m.GetVector(name);
        float* parts[] = {&value.x, &value.y, &value.z, &value.w};
        *parts[*part] = v;
        m.SetVector(name, value);
    };
}

}  // namespace

KORVEL_INSTALL_STEP(MaterialBinding) {
    RegisterPropertyBinder("Renderer", &BindMaterialValue);
}
}  // namespace engine
