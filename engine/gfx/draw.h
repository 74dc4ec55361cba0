#pragma once
// Turning a material pass and a mesh into one device draw: the engine's built-in uniforms
// (matrices, camera, time, lights), the material's values by name, and its textures (with
// "<name>_TexelSize"), unset textures taking the shader's declared default.
#include <vector>

#include "engine/gfx/material.h"
#include "engine/gfx/math_types.h"
#include "engine/gfx/mesh.h"

namespace engine {

// A light as the shaders see it.
struct LightData {
    bool directional = true;
    Vec3 positionOrDirection{0, 0, 1};  // direction the light travels, or world position
    Color color = Color::White();
    float intensity = 1.0f;
    float range = 10.0f;
};

// Per-camera values shared by every draw of a camera.
struct FrameUniforms {
    Mat4 view;
    Mat4 projection;
    Vec3 cameraPosition;
    float time = 0.0f;
    int targetWidth = 1;
    int targetHeight = 1;
    Color ambient{0.2f, 0.2f, 0.2f, 1.0f};
    std::vector<LightData> lights;  // at most 4 are used
};

// Draws one sub-mesh with one pass of `material` (a null material draws magenta).
void DrawMeshPass(Mesh& mesh, int subMesh, const Mat4& model, const Material* material, int pass,
                  const FrameUniforms& frame);
// Same, with the shader of `material` replaced by `shader` (replacement shaders). `fullScreen`
// draws without depth test, depth write or culling (blits).
void DrawMeshPassWithShader(Mesh& mesh, int subMesh, const Mat4& model, const Material* material,
                            Shader& shader, int pass, const FrameUniforms& frame,
                            bool fullScreen = false);

}  // namespace engine
