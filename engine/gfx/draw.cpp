/*
 * Turns a mesh, a material, a shader and the frame's values into one DrawCall and hands it to the
 * current graphics device. DrawMeshPass picks the shader and passes the work to
 * DrawMeshPassWithShader, which returns early when there is no program or no indices, before any
 * uniform is built. Uniforms are then appended in a fixed order: built-in values, defaults for
 * unset properties, and the material's own values. The call is built afresh for each draw, and
 * nothing is kept here between draws.
 */
#include "engine/gfx/draw.h"

#include <algorithm>
#include <cstring>

#include "engine/gfx/graphics_device.h"

namespace engine {
namespace {

// Copies 16 contiguous floats in the matrix's own memory order; the GL device uploads them
// untransposed, so that order must be the column-major one GLSL expects.
UniformValue Mat(const char* name, const Mat4& m) {
    UniformValue u;
    u.name = name;
    u.type = UniformType::Mat4;
    std::memcpy(u.data, m.data(), sizeof(float) * 16);
    return u;
}

// Leaves count at 1, which makes the device read the inline data rather than the array vector.
UniformValue Vec(std::string name, const Vec4& v) {
    UniformValue u;
    u.name = std::move(name);
    u.type = UniformType::Vec4;
    u.data[0] = v.x;
    u.data[1] = v.y;
    u.data[2] = v.z;
    u.data[3] = v.w;
    return u;
}

UniformValue Float(std::string name, float f) {
    UniformValue u;
    u.name = std::move(name);
    u.type = UniformType::Float;
    u.data[0] = f;
    return u;
}

// Adds two entries per texture: the sampler binding and a "_TexelSize" vector, so "u_Main" also
// yields "u_Main_TexelSize". Only the native handle is stored, not a reference that keeps the
// texture alive.
void AddTexture(DrawCall& call, const std::string& name, Texture& texture) {
    call.textures.push_back({name, texture.NativeHandle()});
    call.uniforms.push_back(Vec(name + "_TexelSize", texture.TexelSize()));
}

}  // namespace

void DrawMeshPassWithShader(Mesh& mesh, int subMesh, const Mat4& model, const Material* material,
                            Shader& shader, int pass, const FrameUniforms& frame, bool fullScreen) {
    DrawCall call;
    call.program = shader.Program(pass);
    if (call.program == 0) return;
    const bool fallback = shader.failed();
    // A failed shader takes its state from pass 0 of the fallback, whatever pass was asked for.
    call.state = fallback ? Shader::Fallback()->PassState(0) : shader.PassState(pass);
    // The pass keeps its blend mode. Always together with no depth write makes the GL device
    // switch the depth test off entirely.
    if (fullScreen) {
        call.state.depthTest = CompareFunc::Always;
        call.state.depthWrite = false;
        call.state.cull = CullMode::Off;
    }
    call.geometry = mesh.Geometry();
    // Fills firstIndex and indexCount by reference; an empty range ends the draw here.
    mesh.SubMeshRange(subMesh, call.firstIndex, call.indexCount);
    if (call.indexCount == 0) return;

    // The product applies right to left: model first, then view, then projection. It is kept
    // because both u_ViewProj and u_MVP need it.
    const Mat4 viewProj = frame.projection * frame.view;
    call.uniforms.push_back(Mat("u_Model", model));
    call.uniforms.push_back(Mat("u_View", frame.view));
    call.uniforms.push_back(Mat("u_Proj", frame.projection));
    call.uniforms.push_back(Mat("u_ViewProj", viewProj));
    call.uniforms.push_back(Mat("u_MVP", viewProj * model));
    call.uniforms.push_back(Vec("u_CameraPos", Vec4{frame.cameraPosition, 1.0f}));
    // At time 3 the shader sees (3, 1.5, 6, 0).
    call.uniforms.push_back(
        Vec("u_Time", Vec4{frame.time, frame.time * 0.5f, frame.time * 2.0f, 0}));
    // Size in xy, its reciprocal in zw: 800 by 400 gives (800, 400, 0.00125, 0.0025). The max
    // keeps a zero size from dividing by zero.
    call.uniforms.push_back(
        Vec("u_ScreenSize",
            Vec4{static_cast<float>(frame.targetWidth), static_cast<float>(frame.targetHeight),
                 1.0f / static_cast<float>(std::max(frame.targetWidth, 1)),
                 1.0f / static_cast<float>(std::max(frame.targetHeight, 1))}));
    call.uniforms.push_back(Vec("u_Ambient", frame.ambient.ToVec4()));
    // The first four lights in list order are used; with six, the last two are dropped.
    const int lightCount = static_cast<int>(std::min<std::size_t>(frame.lights.size(), 4));
    UniformValue count;
    count.name = "u_LightCount";
    count.type = UniformType::Int;
    // Integers travel in the float data too, and the device casts them back.
    count.data[0] = static_cast<float>(lightCount);
    call.uniforms.push_back(count);
    // Without lights the two arrays are not sent, and GL programs keep old uniform values, so
    // shaders must rely on u_LightCount.
    if (lightCount > 0) {
        UniformValue pos, col;
        pos.name = "u_LightPos";
        col.name = "u_LightColor";
        pos.type = col.type = UniformType::Vec4;
        // A count above 1 switches the device to the array vector. All four slots are sent even
        // for one light, so the unused ones are zeroed.
        pos.count = col.count = 4;
        pos.array.assign(16, 0.0f);
        col.array.assign(16, 0.0f);
        for (int i = 0; i < lightCount; ++i) {
            const LightData& l = frame.lights[static_cast<std::size_t>(i)];
            // Four floats per light: light 2 starts at index 8.
            const auto o = static_cast<std::size_t>(i) * 4;
            pos.array[o] = l.positionOrDirection.x;
            pos.array[o + 1] = l.positionOrDirection.y;
            pos.array[o + 2] = l.positionOrDirection.z;
            // The w component tells a direction (0) from a position (1).
            pos.array[o + 3] = l.directional ? 0.0f : 1.0f;
            // Intensity is multiplied in here, which leaves the fourth component free to carry the
            // range.
            col.array[o] = l.color.r * l.intensity;
            col.array[o + 1] = l.color.g * l.intensity;
            col.array[o + 2] = l.color.b * l.intensity;
            col.array[o + 3] = l.range;
        }
        call.uniforms.push_back(pos);
        call.uniforms.push_back(col);
    }

    // Declared defaults first, then the material's own values.
    std::vector<std::string> boundTextures;
    for (const ShaderPropertyDecl& d : shader.properties()) {
        const bool set = material && material->values().count(d.name);
        if (d.kind == ShaderPropertyKind::Texture) {
            // A missing material, or one with no texture under this name, gets the default the
            // shader declares.
            std::shared_ptr<Texture> t = material ? material->GetTexture(d.name) : nullptr;
            if (!t) t = Texture2D::Builtin(d.textureDefault);
            AddTexture(call, d.name, *t);
            // Recorded even when the default was used, so the loop over the material's values does
            // not bind the same sampler twice.
            boundTextures.push_back(d.name);
        } else if (!set) {
            // Every other non-texture kind is sent as four components.
            if (d.kind == ShaderPropertyKind::Float) {
                call.uniforms.push_back(Float(d.name, d.value[0]));
            } else {
                call.uniforms.push_back(
                    Vec(d.name, Vec4{d.value[0], d.value[1], d.value[2], d.value[3]}));
            }
        }
    }
    if (material) {
        // Sends the declared values skipped above and also undeclared ones; the GL device ignores
        // names the program does not use.
        for (const auto& [name, value] : material->values()) {
            if (const float* f = std::get_if<float>(&value)) {
                call.uniforms.push_back(Float(name, *f));
            } else if (const Vec4* v = std::get_if<Vec4>(&value)) {
                call.uniforms.push_back(Vec(name, *v));
            } else if (const auto* t = std::get_if<std::shared_ptr<Texture>>(&value)) {
                if (std::find(boundTextures.begin(), boundTextures.end(), name) !=
                    boundTextures.end()) {
                    continue;
                }
                // An undeclared texture has no declared default to take, so a null one becomes
                // white.
                if (*t)
                    AddTexture(call, name, **t);
                else
                    AddTexture(call, name, *Texture2D::Builtin("white"));
            }
        }
    }
    GraphicsDevice::Current().Draw(call);
}

void DrawMeshPass(Mesh& mesh, int subMesh, const Mat4& model, const Material* material, int pass,
                  const FrameUniforms& frame) {
    // A null material and a material without a shader both end up on the fallback shader.
    Shader* shader =
        material && material->shader() ? material->shader().get() : Shader::Fallback().get();
    DrawMeshPassWithShader(mesh, subMesh, model, material, *shader, pass, frame);
}

}  // namespace engine
