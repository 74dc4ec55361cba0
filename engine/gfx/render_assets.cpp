/*
 * Loads rendering assets by path or name and registers a loader for each asset type. A loader
 * returns null and sets `error` on failure. Materials are parsed from JSON, and their texture
 * entries go through the same function as the texture loaders, so a path means the same thing in
 * both places. Render textures are cached by path in a static map that the static reset empties,
 * while the other loaders here keep no cache of their own.
 */
#include "engine/gfx/render_assets.h"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/static_reset.h"
#include "engine/gfx/mesh_file.h"
#include "engine/gfx/render_texture.h"
#include "engine/io/resources.h"
#include "engine/scene/asset.h"

namespace engine {
namespace {

constexpr std::string_view kRenderTextureSuffix = ".rendertexture";

// The render textures scenes named, one per resource path while a World lives.
std::map<std::string, std::shared_ptr<RenderTexture>>& NamedRenderTextures() {
    static std::map<std::string, std::shared_ptr<RenderTexture>> textures;
    return textures;
}

std::shared_ptr<RenderTexture> LoadRenderTexture(const std::string& path, std::string& error) {
    // Returning the cached object is what lets two users of one path share a single render target,
    // for instance one drawing into it and one sampling it.
    if (auto it = NamedRenderTextures().find(path); it != NamedRenderTextures().end())
        return it->second;
    if (!Resources::Exists(path)) {
        error = "no render texture asset \"" + path + "\"";
        return nullptr;
    }
    // With exceptions turned off, bad JSON gives a discarded value. It is not an object, so it
    // ends in the error below.
    const nlohmann::json j = nlohmann::json::parse(Resources::LoadText(path), nullptr, false);
    // Reads an optional integer: a missing key gives the fallback without a range check, while a
    // wrong type or a value outside lo..hi gives nullopt.
    auto size = [&](const char* key, int fallback, int lo, int hi) -> std::optional<int> {
        if (!j.contains(key)) return fallback;
        if (!j[key].is_number_integer()) return std::nullopt;
        // Read as long long so the range test sees the value before it is narrowed to int.
        const auto v = j[key].get<long long>();
        if (v < lo || v > hi) return std::nullopt;
        return static_cast<int>(v);
    };
    // The fallback 0 lies outside 1..8192 and so marks a missing width; the test below turns it
    // into an error.
    const auto width = j.is_object() ? size("width", 0, 1, 8192) : std::nullopt;
    const auto height = j.is_object() ? size("height", 0, 1, 8192) : std::nullopt;
    const auto depth = j.is_object() ? size("depth", 24, 0, 32) : std::nullopt;
    // The range check alone would let a depth such as 20 through, so the accepted values are
    // listed here.
    if (!width || !height || !depth || *width == 0 || *height == 0 ||
        (*depth != 0 && *depth != 16 && *depth != 24 && *depth != 32)) {
        error = "render texture " + path +
                ": expected {\"width\": 1..8192, \"height\": 1..8192, \"depth\": 0, 16, 24 or 32}";
        return nullptr;
    }
    auto texture = std::make_shared<RenderTexture>(*width, *height, *depth, path);
    // Only successes are cached; a path that failed is tried again on the next request.
    NamedRenderTextures().emplace(path, texture);
    return texture;
}

// A picture file, or a render texture when the path names one.
std::shared_ptr<Texture> LoadTextureOrMagenta(const std::string& path, std::string& error) {
    // The suffix alone decides, before any file is looked up or decoded as a picture.
    if (path.ends_with(kRenderTextureSuffix)) return LoadRenderTexture(path, error);
    if (!Resources::Exists(path)) {
        error = "no texture asset \"" + path + "\"";
        return nullptr;
    }
    auto t = Texture2D::Load(path);
    if (!t) error = "texture asset \"" + path + "\" cannot be decoded";
    return t;
}

bool ReadVec4(const nlohmann::json& j, Vec4& out) {
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
    // The fourth component defaults to 1, so [1, 0, 0] reads as (1, 0, 0, 1), an opaque colour.
    float v[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        v[i] = j[i].get<float>();
    }
    out = Vec4{v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace

KORVEL_STATIC_RESET(RenderAssetsState) {
    // Drops only the map's references; a texture still held elsewhere lives on, but the next load
    // of its path makes a new one.
    NamedRenderTextures().clear();
}

// A malformed entry fails the whole material, while a texture that cannot be loaded is only logged
// and replaced. Groups that are absent are skipped.
std::shared_ptr<Material> ParseMaterial(const std::string& text, const std::string& asset,
                                        std::string& error) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "material " + asset + ": not a JSON object";
        return nullptr;
    }
    if (!j.contains("shader") || !j["shader"].is_string()) {
        error = "material " + asset + ": \"shader\" must be a shader name";
        return nullptr;
    }
    auto material = Material::FromShaderName(j["shader"].get<std::string>());
    material->SetName(asset);
    // Both groups are set as vectors, with "vectors" second, so a name present in both is set last
    // from there.
    for (const char* group : {"colors", "vectors"}) {
        if (!j.contains(group)) continue;
        if (!j[group].is_object()) {
            error = "material " + asset + ": \"" + group + "\" must be an object";
            return nullptr;
        }
        for (const auto& [name, value] : j[group].items()) {
            Vec4 v;
            if (!ReadVec4(value, v)) {
                error = "material " + asset + ": " + group + "." + name + " must be [x, y, z(, w)]";
                return nullptr;
            }
            material->SetVector(name, v);
        }
    }
    if (j.contains("floats")) {
        if (!j["floats"].is_object()) {
            error = "material " + asset + ": \"floats\" must be an object";
            return nullptr;
        }
        for (const auto& [name, value] : j["floats"].items()) {
            if (!value.is_number()) {
                error = "material " + asset + ": floats." + name + " must be a number";
                return nullptr;
            }
            material->SetFloat(name, value.get<float>());
        }
    }
    if (j.contains("textures")) {
        if (!j["textures"].is_object()) {
            error = "material " + asset + ": \"textures\" must be an object";
            return nullptr;
        }
        for (const auto& [name, value] : j["textures"].items()) {
            if (!value.is_string()) {
                error = "material " + asset + ": textures." + name + " must be a resource path";
                return nullptr;
            }
            // Kept apart from `error`, so a material that loads with a replaced picture does not
            // also report a failure.
            std::string why;
            std::shared_ptr<Texture> t = LoadTextureOrMagenta(value.get<std::string>(), why);
            if (!t) {
                // The material still loads; the missing picture shows as magenta.
                Log::Error("material " + asset + ": " + why);
                t = Texture2D::Builtin("magenta");
            }
            material->SetTexture(name, t);
        }
    }
    return material;
}

// Sets up the loaders for textures, shaders, materials and meshes.
void RegisterRenderAssetLoaders() {
    AssetLoaders::Register<Texture2D>([](const std::string& path, std::string& error) {
        auto t = std::dynamic_pointer_cast<Texture2D>(LoadTextureOrMagenta(path, error));
        // A render texture loads fine but fails the cast with `error` still empty; this gives that
        // case a message and keeps the reason of a real load failure.
        if (!t && error.empty()) error = "\"" + path + "\" is not a picture";
        return t;
    });
    AssetLoaders::Register<Texture>([](const std::string& path, std::string& error) {
        return LoadTextureOrMagenta(path, error);
    });
    AssetLoaders::Register<RenderTexture>(
        [](const std::string& path, std::string& error) { return LoadRenderTexture(path, error); });
    // Shaders are looked up by name, not by resource path.
    AssetLoaders::Register<Shader>([](const std::string& name, std::string& error) {
        auto s = Shader::Find(name);
        if (!s) error = "unknown shader \"" + name + "\"";
        return s;
    });
    AssetLoaders::Register<Material>([](const std::string& path, std::string& error) {
        if (!Resources::Exists(path)) {
            error = "no material asset \"" + path + "\"";
            return std::shared_ptr<Material>();
        }
        return ParseMaterial(Resources::LoadText(path), path, error);
    });
    AssetLoaders::Register<Mesh>([](const std::string& path, std::string& error) {
        // The builtin names are matched before resources, so a resource with the same path is not
        // reached.
        if (path == "builtin:Quad") return Mesh::Quad();
        if (path == "builtin:Cube") return Mesh::Cube();
        if (!Resources::Exists(path)) {
            error = "unknown mesh \"" + path + "\" (builtin:Quad, builtin:Cube or a mesh file)";
            return std::shared_ptr<Mesh>();
        }
        MeshData data;
        if (!DecodeMesh(Resources::LoadBytes(path), data, error)) {
            // DecodeMesh reports only the reason, so the path is put in front to show which file
            // failed.
            error = "mesh " + path + ": " + error;
            return std::shared_ptr<Mesh>();
        }
        // The path becomes the mesh's name, which MeshFilter's `sharedMesh` property hands back as
        // the asset's name.
        return MakeMesh(std::move(data), path);
    });
}

}  // namespace engine
