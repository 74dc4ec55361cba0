#pragma once
// Materials: a shader and property values by name (textures, colours, vectors, floats). A
// renderer draws with its shared material or, once asked for one, with its own instance (a copy
// made on first request). Unset properties take the shader's declared defaults.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "engine/gfx/math_types.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/texture.h"

namespace engine {

class Material {
  public:
    // A material of `shader`; a null shader draws with the magenta fallback.
    explicit Material(std::shared_ptr<Shader> shader);
    // A copy of `other` (shader and every property), named "<name> (Instance)".
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    // A material of the named shader; with one error and the magenta fallback shader when the
    // shader does not exist.
    static std::shared_ptr<Material> FromShaderName(const std::string& shaderName);

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::shared_ptr<Shader>& shader() const { return shader_; }
    void SetShader(std::shared_ptr<Shader> shader);
    int passCount() const;

    void SetFloat(const std::string& name, float value);
    void SetVector(const std::string& name, const Vec4& value);
    void SetColor(const std::string& name, const Color& value);
    // A null texture clears the slot to "none" (the shader's default texture is sampled).
    void SetTexture(const std::string& name, std::shared_ptr<Texture> texture);

    // Values by name; the shader's default (or 0 / black / none) when never set.
    float GetFloat(const std::string& name) const;
    Vec4 GetVector(const std::string& name) const;
    Color GetColor(const std::string& name) const;
    std::shared_ptr<Texture> GetTexture(const std::string& name) const;
    // True when the property was set on this material or is declared by its shader.
    bool HasProperty(const std::string& name) const;

    // "_MainTex" and "_Color" shortcuts.
    std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }
    Color color() const { return GetColor("_Color"); }
    void SetColor(const Color& c) { SetColor("_Color", c); }

    // Every value set on this material, for the renderer.
    using Value = std::variant<float, Vec4, std::shared_ptr<Texture>>;
    const std::map<std::string, Value>& values() const { return values_; }
    // Bumped on every change (lets callers notice edits).
    std::uint64_t version() const { return version_; }

  private:
    std::optional<Value> Find(const std::string& name) const;
    std::shared_ptr<Shader> shader_;
    std::string name_;
    std::map<std::string, Value> values_;
    std::uint64_t version_ = 0;
};

}  // namespace engine
