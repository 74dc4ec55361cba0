#pragma once
// Scene asset references of the rendering types, by resource path:
//   Texture / Texture2D - a picture file ("Labels/merlot"); a missing one is an error, and the
//                         magenta texture stands in so the fault shows; a Texture (not a
//                         Texture2D) may also name a render texture;
//   RenderTexture       - a "<path>.rendertexture" file ({"width": W, "height": H, "depth": 24});
//                         one texture per path while a World lives, shared by every camera,
//                         material and image that names it;
//   Shader              - a shader name ("Unlit/Texture");
//   Material            - a material file (JSON: {"shader": name, "textures": {prop: path},
//                         "colors": {prop: [r, g, b, a]}, "vectors": {...}, "floats": {prop: v}});
//                         a bad file is an error and gives a magenta material;
//   Mesh                - "builtin:Quad", "builtin:Cube" or a mesh file (engine/gfx/mesh_file.h).
#include <memory>
#include <string>

#include "engine/gfx/material.h"
#include "engine/gfx/mesh.h"

namespace engine {

// Registers the loaders with the scene's asset registry (RenderPipeline::Install calls it).
void RegisterRenderAssetLoaders();
// Parses a material file's text; nullptr with `error` set when it is malformed.
std::shared_ptr<Material> ParseMaterial(const std::string& text, const std::string& asset,
                                        std::string& error);

}  // namespace engine
