/*
 * Stores property values by name over a shader and answers reads from two layers: the material's
 * own values first, then the defaults its shader declares. Setters replace the entry, whatever
 * type it held, and bump version_ even when the value is unchanged. Null shaders are swapped for
 * the fallback on the way in.
 */
#include "engine/gfx/material.h"

#include "engine/core/log.h"

namespace engine {

Material::Material(std::shared_ptr<Shader> shader)
    : shader_(shader ? std::move(shader) : Shader::Fallback()) {
    // Reads shader_ and not the parameter, which has been moved from by now.
    name_ = shader_ ? shader_->name() : std::string("Material");
}

// Textures are shared with `other`, not duplicated, and version_ starts again at 0.
Material::Material(const Material& other)
    : shader_(other.shader_), name_(other.name_ + " (Instance)"), values_(other.values_) {}

std::shared_ptr<Material> Material::FromShaderName(const std::string& shaderName) {
    std::shared_ptr<Shader> shader = Shader::Find(shaderName);  // logs when missing
    auto material = std::make_shared<Material>(shader ? shader : Shader::Fallback());
    if (!shader) material->SetName(shaderName + " (missing shader)");
    return material;
}

// Values and name are kept, so properties the new shader also uses carry over.
void Material::SetShader(std::shared_ptr<Shader> shader) {
    shader_ = shader ? std::move(shader) : Shader::Fallback();
    ++version_;
}

int Material::passCount() const {
    return shader_ ? shader_->passCount() : 0;
}

void Material::SetFloat(const std::string& name, float value) {
    values_[name] = value;
    ++version_;
}

void Material::SetVector(const std::string& name, const Vec4& value) {
    values_[name] = value;
    ++version_;
}

// Colours are stored as Vec4, which makes SetColor and SetVector interchangeable for readers.
void Material::SetColor(const std::string& name, const Color& value) {
    values_[name] = Vec4{value.r, value.g, value.b, value.a};
    ++version_;
}

void Material::SetTexture(const std::string& name, std::shared_ptr<Texture> texture) {
    values_[name] = std::move(texture);
    ++version_;
}

std::optional<Material::Value> Material::Find(const std::string& name) const {
    auto it = values_.find(name);
    if (it != values_.end()) return it->second;
    return std::nullopt;
}

// A stored vector yields its x, so {3, 4, 5, 6} reads as 3. A stored texture matches neither type
// and falls through to the shader's default.
float Material::GetFloat(const std::string& name) const {
    if (auto v = Find(name)) {
        if (auto* f = std::get_if<float>(&*v)) return *f;
        if (auto* vec = std::get_if<Vec4>(&*v)) return vec->x;
    }
    if (const ShaderPropertyDecl* d = shader_ ? shader_->FindProperty(name) : nullptr) {
        return d->value[0];
    }
    return 0.0f;
}

// A stored float fills x alone: 2 reads as {2, 0, 0, 0}.
Vec4 Material::GetVector(const std::string& name) const {
    if (auto v = Find(name)) {
        if (auto* vec = std::get_if<Vec4>(&*v)) return *vec;
        if (auto* f = std::get_if<float>(&*v)) return Vec4{*f, 0, 0, 0};
    }
    if (const ShaderPropertyDecl* d = shader_ ? shader_->FindProperty(name) : nullptr) {
        return Vec4{d->value[0], d->value[1], d->value[2], d->value[3]};
    }
    return Vec4{0, 0, 0, 0};
}

Color Material::GetColor(const std::string& name) const {
    const Vec4 v = GetVector(name);
    return Color{v.x, v.y, v.z, v.w};
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const {
    if (auto v = Find(name)) {
        if (auto* t = std::get_if<std::shared_ptr<Texture>>(&*v)) return *t;
    }
    return nullptr;
}

// A texture slot set to null still counts as present, since its entry stays in the map.
bool Material::HasProperty(const std::string& name) const {
    return values_.count(name) > 0 || (shader_ && shader_->FindProperty(name) != nullptr);
}

}  // namespace engine
